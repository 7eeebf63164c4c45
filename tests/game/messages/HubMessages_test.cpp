/*
 * Sends the game's hub messages through a MessagingHub and checks what reaches a subscriber. A
 * Recorder subscribes under a list of class names, and the hub passes it each sent message whose
 * class name is on that list. On arrival the message is turned into one line of text by Describe,
 * so a whole run can be compared with a plain list of strings, in the order of sending. A second
 * case sends a message that no subscriber has named.
 */
#include "common/core/MessagingHub.h"
#include "common/messages/ErrorModalMessage.h"
#include "common/messages/LanguageChangedMessage.h"
#include "common/messages/SaveMessage.h"
#include "common/messages/SoundSettingsUpdateMessage.h"
#include "game/messages/AdCountIncreasedMessage.h"
#include "game/messages/CloseModalMessage.h"
#include "game/messages/PlaceChangedMessage.h"
#include "game/messages/PlayLoadingAnimationMessage.h"
#include "game/messages/PlayPillarsStartAnimationMessage.h"
#include "game/messages/PlayStartUiAnimationMessage.h"
#include "game/messages/ShowModalMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Assets::Common::Scripts::Messaging;
using namespace Assets::Scripts::Models::Messages;
using Assets::Scripts::Constants::ModalTypes;

namespace {

// A message as a subscriber sees it: its class name, then the fields it carries.
std::string Describe(const IHubMessage& message) {
    // The casts below are independent tests rather than an else chain, so a type that matches none
    // of them, such as SaveMessage, is described by its class name alone.
    std::string text(message.GetClassName());
    if (auto* m = dynamic_cast<const AdCountIncreasedMessage*>(&message)) text += " " + std::to_string(m->Count());
    if (auto* m = dynamic_cast<const PlaceChangedMessage*>(&message))
        text += " " + std::to_string(m->OldPlace()) + " -> " + std::to_string(m->NewPlace());
    if (auto* m = dynamic_cast<const CloseModalMessage*>(&message))
        text += " " + std::to_string(static_cast<int>(m->Type()));
    // SuccessAction is tested for being set, not called, so a message with no callback can be
    // described as well.
    if (auto* m = dynamic_cast<const ShowModalMessage*>(&message))
        text += " " + std::to_string(static_cast<int>(m->Type())) + (m->SuccessAction ? " with action" : " no action");
    if (auto* m = dynamic_cast<const LanguageChangedMessage*>(&message)) text += " " + std::to_string(m->Language);
    if (auto* m = dynamic_cast<const SoundSettingsUpdateMessage*>(&message))
        text += std::string(m->Enabled ? " on" : " off") + (m->AudioClips ? " with clips" : " no clips");
    return text;
}

// Keeps text instead of the messages themselves, because Notify gets only a reference and the
// sender may pass a temporary, as the second test does.
class Recorder : public IMessagingSubscriber {
public:
    // The names are fixed before Subscribe is called, since the hub asks for them through
    // SubscribedMessages.
    explicit Recorder(std::vector<std::string> names) : names(std::move(names)) {}
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const IHubMessage& message) override { received.push_back(Describe(message)); }
    std::vector<std::string> names;
    std::vector<std::string> received;
};

} // namespace

// Each reaches its subscribers whole: the fields it was made with, and its defaults (no success
// action, no clip list).
TEST(HubMessages, EachIsRoutedByItsExactClassNameWithItsFields) {
    // Built apart from the others because its action is set after construction; once moved into
    // the vector it is stored as a plain IHubMessage and the action can no longer be reached
    // without a cast.
    auto withAction = std::make_unique<ShowModalMessage>(ModalTypes::AuthorizationIsRequired);
    withAction->SuccessAction = [] {};
    std::vector<std::unique_ptr<IHubMessage>> messages;
    messages.push_back(std::make_unique<AdCountIncreasedMessage>(2));
    messages.push_back(std::make_unique<CloseModalMessage>(ModalTypes::Error));
    messages.push_back(std::make_unique<PlaceChangedMessage>(5, 4));
    messages.push_back(std::make_unique<PlayLoadingAnimationMessage>());
    messages.push_back(std::make_unique<PlayPillarsStartAnimationMessage>());
    messages.push_back(std::make_unique<PlayStartUiAnimationMessage>());
    messages.push_back(std::make_unique<ShowModalMessage>(ModalTypes::Settings));
    messages.push_back(std::move(withAction));
    messages.push_back(std::make_unique<ErrorModalMessage>());
    messages.push_back(std::make_unique<SaveMessage>());
    messages.push_back(std::make_unique<LanguageChangedMessage>(30));
    messages.push_back(std::make_unique<SoundSettingsUpdateMessage>());
    // Eleven names cover the twelve messages, since ShowModalMessage is sent twice, once without
    // and once with an action.
    const std::vector<std::string> names = {"AdCountIncreasedMessage",
                                            "CloseModalMessage",
                                            "PlaceChangedMessage",
                                            "PlayLoadingAnimationMessage",
                                            "PlayPillarsStartAnimationMessage",
                                            "PlayStartUiAnimationMessage",
                                            "ShowModalMessage",
                                            "ErrorModalMessage",
                                            "SaveMessage",
                                            "LanguageChangedMessage",
                                            "SoundSettingsUpdateMessage"};
    MessagingHub hub;
    Recorder all(names);
    hub.Subscribe(all);
    // Send takes the message by reference and the vector keeps owning it, so one loop can send all
    // the types through the base class.
    for (const auto& message : messages) hub.Send(*message);
    // The numbers after the modal messages are the enum values as integers: Error gives 4,
    // Settings 5 and AuthorizationIsRequired 1. Renumbering ModalTypes therefore breaks this list
    // even when routing still works. ErrorModalMessage shows no number, as it matches neither
    // modal cast.
    EXPECT_EQ(all.received, (std::vector<std::string>{"AdCountIncreasedMessage 2", "CloseModalMessage 4",
                                                      "PlaceChangedMessage 5 -> 4", "PlayLoadingAnimationMessage",
                                                      "PlayPillarsStartAnimationMessage", "PlayStartUiAnimationMessage",
                                                      "ShowModalMessage 5 no action", "ShowModalMessage 1 with action",
                                                      "ErrorModalMessage", "SaveMessage", "LanguageChangedMessage 30",
                                                      "SoundSettingsUpdateMessage off no clips"}));
    // The recorder is declared after the hub and so is destroyed first; unsubscribing here keeps
    // the hub from outliving a subscriber it still lists.
    hub.UnSubscribe(all);
}

// The hub does have a subscriber here, but for another class name, so the test also shows that a
// message does not spill over to those who did not ask for it.
TEST(HubMessages, AMessageNobodySubscribedToIsDropped) {
    MessagingHub hub;
    Recorder other({"PlaceChangedMessage"});
    hub.Subscribe(other);
    EXPECT_NO_THROW(hub.Send(SaveMessage()));
    EXPECT_TRUE(other.received.empty());
    hub.UnSubscribe(other);
}
