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

using namespace Assets::Common::Scripts::Messaging;
using namespace Assets::Scripts::Models::Messages;
using Assets::Scripts::Constants::ModalTypes;

namespace {

class Recorder : public IMessagingSubscriber {
public:
    explicit Recorder(std::vector<std::string> names) : names(std::move(names)) {}
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const IHubMessage& message) override { received.emplace_back(message.GetClassName()); }
    std::vector<std::string> names;
    std::vector<std::string> received;
};

} // namespace

TEST(HubMessages, EachIsRoutedByItsExactClassName) {
    std::vector<std::unique_ptr<IHubMessage>> messages;
    messages.push_back(std::make_unique<AdCountIncreasedMessage>(2));
    messages.push_back(std::make_unique<CloseModalMessage>(ModalTypes::AuthorizationIsRequired));
    messages.push_back(std::make_unique<PlaceChangedMessage>(5, 4));
    messages.push_back(std::make_unique<PlayLoadingAnimationMessage>());
    messages.push_back(std::make_unique<PlayPillarsStartAnimationMessage>());
    messages.push_back(std::make_unique<PlayStartUiAnimationMessage>());
    messages.push_back(std::make_unique<ShowModalMessage>(ModalTypes::Settings));
    messages.push_back(std::make_unique<ErrorModalMessage>());
    messages.push_back(std::make_unique<SaveMessage>());
    messages.push_back(std::make_unique<LanguageChangedMessage>(30));
    messages.push_back(std::make_unique<SoundSettingsUpdateMessage>());
    const std::vector<std::string> names = {
        "AdCountIncreasedMessage", "CloseModalMessage", "PlaceChangedMessage", "PlayLoadingAnimationMessage",
        "PlayPillarsStartAnimationMessage", "PlayStartUiAnimationMessage", "ShowModalMessage", "ErrorModalMessage",
        "SaveMessage", "LanguageChangedMessage", "SoundSettingsUpdateMessage"};
    MessagingHub hub;
    Recorder all(names);
    hub.Subscribe(all);
    for (const auto& message : messages) hub.Send(*message);
    EXPECT_EQ(all.received, names);
    hub.UnSubscribe(all);
}

TEST(HubMessages, CarryTheirFieldsAndDefaults) {
    EXPECT_EQ(AdCountIncreasedMessage(8).Count(), 8);
    const PlaceChangedMessage place(10, 3);
    EXPECT_EQ(place.OldPlace(), 10);
    EXPECT_EQ(place.NewPlace(), 3);
    EXPECT_EQ(CloseModalMessage(ModalTypes::Error).Type(), ModalTypes::Error);
    const ShowModalMessage show(ModalTypes::AuthorizationIsRequired);
    EXPECT_EQ(show.Type(), ModalTypes::AuthorizationIsRequired);
    EXPECT_FALSE(show.SuccessAction) << "an empty success action is valid";
    const SoundSettingsUpdateMessage sound;
    EXPECT_FALSE(sound.AudioClips.has_value());
    EXPECT_EQ(LanguageChangedMessage(30).Language, 30);
}

TEST(HubMessages, AMessageNobodySubscribedToIsDropped) {
    MessagingHub hub;
    Recorder other({"PlaceChangedMessage"});
    hub.Subscribe(other);
    EXPECT_NO_THROW(hub.Send(SaveMessage()));
    EXPECT_TRUE(other.received.empty());
    hub.UnSubscribe(other);
}
