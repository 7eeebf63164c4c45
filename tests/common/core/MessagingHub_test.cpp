/*
 * Exercises a hub that delivers messages synchronously to subscribers by message class name. A
 * Listener subscribes through its base constructor, then writes each delivery to a log shared by
 * the test's listeners, so the log shows the order across them. Its optional reaction runs inside
 * Send, which is how the tests nest sends, change subscriptions or throw in mid-delivery. Hub and
 * log are declared before the listeners and so are destroyed after them.
 */
#include "common/core/MessagingHub.h"
#include "common/core/MessagingSubscriber.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Assets::Common::Scripts::Messaging;

// ClassName is the text a subscriber lists to receive this message; a mismatch means no delivery.
struct PingMessage : HubMessage<PingMessage> {
    static constexpr std::string_view ClassName = "PingMessage";
};
struct PongMessage : HubMessage<PongMessage> {
    static constexpr std::string_view ClassName = "PongMessage";
};

// Records "<name>:<message class>" and runs an optional reaction.
class Listener : public MessagingSubscriber {
public:
    Listener(MessagingHub& hub, std::vector<std::string>& log, std::string name, std::vector<std::string> names)
        : MessagingSubscriber(hub, std::move(names)), log(log), name(std::move(name)) {}
    void Notify(const IHubMessage& message) override {
        // Logged before the reaction runs, so a nested send appears after the delivery that caused
        // it, and a throwing listener still leaves its entry.
        log.push_back(name + ":" + std::string(message.GetClassName()));
        // Kept for comparing addresses; many messages here are temporaries, so it must not be
        // dereferenced after Send returns.
        last = &message;
        if (react) react(message);
    }
    std::vector<std::string>& log;
    std::string name;
    const IHubMessage* last = nullptr;
    std::function<void(const IHubMessage&)> react;
};

TEST(MessagingHub, DeliversInSubscriptionOrderTheSameObjectAndDropsUnlistedNames) {
    MessagingHub hub;
    std::vector<std::string> log;
    hub.Send(PingMessage{}); // nobody listens yet: dropped
    Listener a(hub, log, "a", {"PingMessage"});
    Listener b(hub, log, "b", {"PingMessage", "PongMessage"});
    hub.Subscribe(a); // a second subscription adds nothing
    // A named object, so its address can be compared with the one the listener received.
    PingMessage ping;
    hub.Send(ping);
    hub.Send(PongMessage{});
    EXPECT_EQ(log, (std::vector<std::string>{"a:PingMessage", "b:PingMessage", "b:PongMessage"}));
    EXPECT_EQ(a.last, &ping);
}

TEST(MessagingHub, UnsubscribedNamesStayEmptyAndAbsentSubscribersAreIgnored) {
    MessagingHub hub;
    std::vector<std::string> log;
    Listener a(hub, log, "a", {"PingMessage"});
    // The second Dispose and the UnSubscribe find nothing left to remove and must do no harm.
    a.Dispose();
    a.Dispose();
    hub.UnSubscribe(a);
    hub.Send(PingMessage{});
    EXPECT_TRUE(log.empty());
}

TEST(MessagingHub, NestedSendCompletesBeforeTheNextSubscriber) {
    MessagingHub hub;
    std::vector<std::string> log;
    Listener a(hub, log, "a", {"PingMessage"});
    Listener b(hub, log, "b", {"PingMessage"});
    Listener c(hub, log, "c", {"PongMessage"});
    // The inner Send returns only after c was notified, and b gets the outer message after that.
    a.react = [&](const IHubMessage&) { hub.Send(PongMessage{}); };
    hub.Send(PingMessage{});
    EXPECT_EQ(log, (std::vector<std::string>{"a:PingMessage", "c:PongMessage", "b:PingMessage"}));
}

TEST(MessagingHub, ChangingTheDeliveredCollectionStopsDeliveryWithAnError) {
    MessagingHub hub;
    std::vector<std::string> log;
    Listener a(hub, log, "a", {"PingMessage"});
    Listener b(hub, log, "b", {"PingMessage"});
    // b leaves the very collection being walked, so Send throws after a's entry and b is never
    // reached.
    a.react = [&](const IHubMessage&) { hub.UnSubscribe(b); };
    EXPECT_THROW(hub.Send(PingMessage{}), std::logic_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a:PingMessage"}));

    // A repeated subscription changes nothing and is allowed mid-delivery.
    log.clear();
    a.react = [&](const IHubMessage&) { hub.Subscribe(a); };
    EXPECT_NO_THROW(hub.Send(PingMessage{}));
}

TEST(MessagingHub, ASubscribersErrorReachesTheSenderAndLaterSubscribersMissTheMessage) {
    MessagingHub hub;
    std::vector<std::string> log;
    Listener a(hub, log, "a", {"PingMessage"});
    Listener b(hub, log, "b", {"PingMessage"});
    // Send does not catch this: the error ends the delivery, so b gets nothing.
    a.react = [](const IHubMessage&) { throw std::runtime_error("boom"); };
    EXPECT_THROW(hub.Send(PingMessage{}), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a:PingMessage"}));
}

TEST(MessagingHub, TheObserverSeesEveryMessageWithoutChangingDelivery) {
    MessagingHub hub;
    std::vector<std::string> log, seen;
    hub.SetObserver([&](const IHubMessage& m) { seen.emplace_back(m.GetClassName()); });
    Listener a(hub, log, "a", {"PingMessage"});
    hub.Send(PingMessage{});
    // Nobody subscribes to PongMessage, yet the observer is told of it.
    hub.Send(PongMessage{});
    EXPECT_EQ(seen, (std::vector<std::string>{"PingMessage", "PongMessage"}));
    EXPECT_EQ(log, (std::vector<std::string>{"a:PingMessage"}));
}

} // namespace
