/*
 * Names the language-change message as the one subscription and calls Sync when it arrives.
 */
#include "common/localization/LocalizedComponent.h"

#include "common/messages/LanguageChangedMessage.h"

namespace Assets::Common::Scripts::Components {

const std::vector<std::string>& LocalizedComponent::SubscribedMessages() const {
    // Built on the first call and shared by all instances.
    static const std::vector<std::string> names{std::string(Messaging::LanguageChangedMessage::ClassName)};
    return names;
}

void LocalizedComponent::Notify(const Messaging::IHubMessage& message) {
    if (message.GetClassName() == Messaging::LanguageChangedMessage::ClassName) Sync();
}

} // namespace Assets::Common::Scripts::Components
