/*
 * Routes each message to a list of subscribers found by a number that stands for its class name.
 * Subscribe and UnSubscribe edit these lists and raise a list's version on each real change; Send
 * compares the version after each Notify to notice a change under its loop. Ids are shared by the
 * whole process while lists belong to one hub, so an id can lie beyond a hub's table.
 */
#include "common/core/MessagingHub.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace Assets::Common::Scripts::Messaging {

std::size_t MessageRoutingId(std::string_view className) {
    // Never destroyed: subscribers held by other statics still unsubscribe at process exit.
    static auto& ids = *new std::map<std::string, std::size_t, std::less<>>();
    auto it = ids.find(className);
    if (it != ids.end()) return it->second;
    // Ids are dense and follow first use: the first name gets 0, the next 1, which lets them serve
    // as vector indexes.
    std::size_t id = ids.size();
    ids.emplace(std::string(className), id);
    return id;
}

MessagingHub::Subscribers& MessagingHub::EntryFor(std::size_t id) {
    // With 2 entries and id 4 the table grows to 5. Growing may move the entries, so a reference
    // from an earlier call must not be kept.
    if (id >= subcribers.size()) subcribers.resize(id + 1);
    return subcribers[id];
}

void MessagingHub::Subscribe(IMessagingSubscriber& newSubscriber) {
    for (const std::string& name : newSubscriber.SubscribedMessages()) {
        Subscribers& entry = EntryFor(MessageRoutingId(name));
        entry.exists = true;
        // A repeated subscription, or a name listed twice, leaves the version alone and so does
        // not end a delivery in progress.
        if (std::find(entry.list.begin(), entry.list.end(), &newSubscriber) != entry.list.end()) continue;
        entry.list.push_back(&newSubscriber);
        ++entry.version;
    }
}

void MessagingHub::UnSubscribe(IMessagingSubscriber& toRemoveSubscriber) {
    for (const std::string& name : toRemoveSubscriber.SubscribedMessages()) {
        std::size_t id = MessageRoutingId(name);
        if (id >= subcribers.size() || !subcribers[id].exists) continue;
        Subscribers& entry = subcribers[id];
        auto it = std::find(entry.list.begin(), entry.list.end(), &toRemoveSubscriber);
        if (it == entry.list.end()) continue;
        entry.list.erase(it);
        ++entry.version;
    }
}

void MessagingHub::Send(const IHubMessage& message) {
    if (observer) observer(message);
    std::size_t id = message.GetRoutingId();
    if (id >= subcribers.size()) return;
    // The entry itself stays put: nested sends may subscribe new names and grow `subcribers`.
    const std::uint64_t version = subcribers[id].version;
    // The entry is indexed afresh on each pass because Notify may grow the table.
    for (std::size_t i = 0; i < subcribers[id].list.size(); ++i) {
        subcribers[id].list[i]->Notify(message);
        if (subcribers[id].version != version)
            throw std::logic_error("Collection was modified; enumeration operation may not execute.");
    }
}

} // namespace Assets::Common::Scripts::Messaging
