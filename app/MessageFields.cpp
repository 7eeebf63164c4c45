/*
 * Builds a JSON object from a hub message by testing it against the known concrete types in turn
 * with dynamic_cast and copying the matching type's members under fixed keys. Enumeration values
 * go through LanguageName and ModalTypeName, which look for a matching member and fall back when
 * the lookup gives null. The message is only read, and nothing is kept between calls.
 */
#include "app/MessageFields.h"

#include "common/messages/ErrorModalMessage.h"
#include "common/messages/LanguageChangedMessage.h"
#include "common/localization/SupportedLanguages.h"
#include "common/messages/SoundSettingsUpdateMessage.h"
#include "game/messages/AdCountIncreasedMessage.h"
#include "game/messages/CloseModalMessage.h"
#include "game/messages/PlaceChangedMessage.h"
#include "game/messages/ShowModalMessage.h"

namespace App {

using nlohmann::json;
namespace Messages = Assets::Scripts::Models::Messages;
namespace Common = Assets::Common::Scripts::Messaging;
using Assets::Common::Scripts::Extensions::EnumExtensions;

json LanguageName(int language) {
    using Assets::Common::Scripts::Models::SupportedLanguages;
    // The cast accepts numbers that match no member, so the null check picks the fallback. Readers
    // of the result must accept both a JSON string and a number.
    if (auto* member = EnumExtensions::MemberOf(static_cast<SupportedLanguages>(language))) return member->name;
    return language;
}

std::string_view ModalTypeName(Assets::Scripts::Constants::ModalTypes type) {
    if (auto* member = EnumExtensions::MemberOf(type)) return member->name;
    return "Unknown";
}

json MessageFields(const Common::IHubMessage& message) {
    json fields = json::object();
    if (auto* m = dynamic_cast<const Messages::AdCountIncreasedMessage*>(&message)) {
        fields["Count"] = m->Count();
    } else if (auto* m = dynamic_cast<const Messages::CloseModalMessage*>(&message)) {
        fields["Type"] = ModalTypeName(m->Type());
    } else if (auto* m = dynamic_cast<const Messages::PlaceChangedMessage*>(&message)) {
        fields["OldPlace"] = m->OldPlace();
        fields["NewPlace"] = m->NewPlace();
    } else if (auto* m = dynamic_cast<const Messages::ShowModalMessage*>(&message)) {
        fields["Type"] = ModalTypeName(m->Type());
        fields["SuccessAction"] = static_cast<bool>(m->SuccessAction);
    } else if (auto* m = dynamic_cast<const Common::ErrorModalMessage*>(&message)) {
        fields["HeaderKey"] = m->HeaderKey;
        fields["MessageKey"] = m->MessageKey;
    } else if (auto* m = dynamic_cast<const Common::LanguageChangedMessage*>(&message)) {
        fields["Language"] = LanguageName(m->Language);
    } else if (auto* m = dynamic_cast<const Common::SoundSettingsUpdateMessage*>(&message)) {
        // A null list is written as null and an empty one as [], which keeps the two apart.
        if (m->AudioClips) {
            json clips = json::array();
            // A null clip becomes a null entry instead of being skipped, so positions still match
            // the list.
            for (const auto& clip : *m->AudioClips) clips.push_back(clip ? json(clip->Name()) : json());
            fields["AudioClips"] = clips;
        } else {
            fields["AudioClips"] = nullptr;
        }
        fields["Enabled"] = m->Enabled;
    }
    // A message of no listed type comes out as {}, not null.
    return fields;
}

} // namespace App
