/*
 * Runs a batch of script calls in passes. Each pass splits the pending calls into one share per
 * node by the slot map, Send writes the shares, and Collect reads the replies, which either settle
 * a call or queue it in next for another pass. The slot map, the shares and a call's Target all
 * refer to nodes by index, so between discoveries nodes are added but not removed. Failures only
 * mark the map stale; Run has it read again at the start of a pass, before the shares are laid
 * out.
 */
#include "server/RedisRouter.h"

#include "server/RedisKeySlot.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <thread>

namespace Gamed {

namespace {

RedisValue ErrorValue(std::string text) {
    RedisValue value;
    value.Type = RedisValue::Kind::Error;
    value.Text = std::move(text);
    return value;
}

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

// "HOST:PORT" as redirections give it; an empty host is the host that answered.
bool ParseAddress(std::string_view text, const std::string& answeringHost, RedisAddress& address) {
    // The last colon splits host from port, so a host with colons of its own stays whole:
    // "::1:6379" gives "::1" and 6379.
    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    int port = 0;
    auto [end, error] = std::from_chars(text.data() + colon + 1, text.data() + text.size(), port);
    // The number must run to the end of the text, so "6379x" is refused, as are ports 0 and 65536.
    if (error != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535) return false;
    address.Host = colon == 0 ? answeringHost : std::string(text.substr(0, colon));
    address.Port = port;
    return true;
}

} // namespace

RedisRouter::RedisRouter(std::vector<RedisAddress> seeds, RedisRouterOptions options)
    : seeds(std::move(seeds)), options(options) {}

RedisRouter::~RedisRouter() = default;

// Finds the node by host and port, or appends it without connecting. Appending can move the
// vector's elements, so a Node reference held across this call may dangle, while an index stays
// good.
int RedisRouter::NodeAt(const RedisAddress& address) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].Address.Port == address.Port && nodes[i].Address.Host == address.Host) return static_cast<int>(i);
    nodes.push_back(Node{address, nullptr});
    return static_cast<int>(nodes.size() - 1);
}

// Gives -1 when no node is known for the call; Run turns that into an error reply. Argv[0] is the
// number of keys, so Argv[1] is the first key. Without a cluster there is a single seed, which is
// node 0.
int RedisRouter::NodeFor(const RedisCall& call) const {
    if (!cluster) return 0;
    // The first key (the request counter) shares its hash tag with every other key of the call.
    if (call.Argv.size() < 2 || slots.empty()) return -1;
    return slots[static_cast<std::size_t>(RedisKeySlot(call.Argv[1]))];
}

// Returns the node's connection, making one if needed, or null with failure filled in. The node
// keeps ownership: the pointer survives the growth of nodes, but not a Drop or a new Discover.
RedisConnection* RedisRouter::Open(int index, std::string& failure) {
    Node& node = nodes[static_cast<std::size_t>(index)];
    if (node.Connection && node.Connection->ClosedByPeer()) node.Connection.reset();
    if (node.Connection) return node.Connection.get();
    auto now = Clock::now();
    // Only new connects are held back here; an open connection was already returned above.
    if (now < node.RetryAt) {
        failure = "Redis at " + node.Address.Text() + " is unreachable";
        return nullptr;
    }
    try {
        node.Connection = std::make_unique<RedisConnection>(node.Address.Host, node.Address.Port, options.Timeout);
        return node.Connection.get();
    } catch (const RedisError& error) {
        node.RetryAt = now + RetryInterval;
        // A lone Redis has no slot map to read again, so the flag is set only in a cluster.
        stale = cluster;
        failure = error.what();
        return nullptr;
    }
}

void RedisRouter::Drop(int index) {
    Node& node = nodes[static_cast<std::size_t>(index)];
    // The connection knows whether it timed out, so it must be asked before the reset destroys it.
    if (node.Connection && node.Connection->TimedOut()) node.RetryAt = Clock::now() + HungInterval;
    node.Connection.reset();
    stale = cluster;
}

// Starts over with the seeds alone and takes the first one that gives a usable answer. Seeds that
// cannot be reached or that answer with another error are passed over, and the last failure ends
// up in the exception.
void RedisRouter::Discover() {
    nodes.clear();
    for (const auto& seed : seeds) NodeAt(seed);
    // Stays only when there are no seeds; each seed that fails overwrites it.
    std::string failure = "no address given";
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        RedisConnection* connection = Open(static_cast<int>(i), failure);
        if (!connection) continue;
        RedisValue reply;
        try {
            connection->Append({"CLUSTER", "SLOTS"});
            connection->Flush();
            reply = connection->ReadReply();
        } catch (const RedisError& error) {
            failure = error.what();
            Drop(static_cast<int>(i));
            continue;
        }
        if (reply.IsError()) {
            // A Redis running without cluster mode answers with this error, which settles the
            // question. Other errors say nothing about the mode, so the next seed is asked.
            if (reply.Text.find("cluster support disabled") == std::string::npos) {
                failure = seeds[i].Text() + ": " + reply.Text;
                continue;
            }
            // Another seed could be another database: a lone Redis is given alone.
            if (seeds.size() > 1)
                throw RedisError("Redis at " + seeds[i].Text() + " is not a cluster node; give a single Redis alone");
            cluster = false;
            discovered = true;
            return;
        }
        cluster = true;
        ApplySlots(reply, seeds[i].Host);
        discovered = true;
        // A master that cannot be reached yet is tried again by the first call that needs it.
        for (auto node : std::set<std::int16_t>(slots.begin(), slots.end()))
            if (node >= 0) Open(node, failure);
        return;
    }
    throw RedisError("no Redis answered: " + failure);
}

std::vector<RedisAddress> RedisRouter::Masters() const {
    std::vector<RedisAddress> masters;
    if (!cluster) {
        if (!nodes.empty()) masters.push_back(nodes[0].Address);
        return masters;
    }
    // A master usually serves many slots but is listed once, at the place of its lowest slot.
    std::vector<bool> seen(nodes.size(), false);
    for (auto node : slots)
        if (node >= 0 && !seen[static_cast<std::size_t>(node)]) {
            seen[static_cast<std::size_t>(node)] = true;
            masters.push_back(nodes[static_cast<std::size_t>(node)].Address);
        }
    return masters;
}

// Builds the new map aside and then replaces the old one whole, so slots missing from the reply
// end as -1 rather than keeping their former node. Nodes already known keep their index and their
// open connection.
void RedisRouter::ApplySlots(const RedisValue& reply, const std::string& askedHost) {
    // Each entry: first slot, last slot, the master [host, port, id], then its replicas; failed replicas
    // are left out by the server, so the count is of replicas that can take writes now.
    std::vector<std::int16_t> fresh(RedisSlotCount, -1);
    for (const auto& range : reply.Elements) {
        if (range.Type != RedisValue::Kind::Array || range.Elements.size() < 3) continue;
        // The bounds are clamped because they index fresh directly: a range of -1 to 2 fills slots
        // 0, 1 and 2, and a range whose first slot lies past its last fills none.
        long long first = std::max(range.At(0).AsInteger(), 0LL);
        long long last = std::min(range.At(1).AsInteger(), static_cast<long long>(RedisSlotCount - 1));
        const RedisValue& master = range.At(2);
        RedisAddress address{master.At(0).AsText(), static_cast<int>(master.At(1).AsInteger())};
        // A server that does not know its own address sends an empty host or "?", and the host
        // that was asked is then the one to use.
        if (address.Host.empty() || address.Host == "?") address.Host = askedHost;
        int node = NodeAt(address);
        // An entry of five elements is two slots, a master and two replicas: 5 - 3 = 2.
        nodes[static_cast<std::size_t>(node)].Replicas = static_cast<int>(range.Elements.size() - 3);
        for (long long slot = first; slot <= last; ++slot)
            fresh[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(node);
    }
    slots = std::move(fresh);
    ++mapVersion;
    stale = false;
    mapExpires = Clock::now() + MapLifetime;
}

// Asks one node after another until one gives a usable map. When none does, the old map stays in
// force.
void RedisRouter::Refresh() {
    // Set before any node is asked, so a failed attempt is also spaced out by RefreshInterval.
    nextRefresh = Clock::now() + RefreshInterval;
    // An expired map would otherwise ask for a refresh on every pass while no node answers.
    mapExpires = std::max(mapExpires, nextRefresh);
    // Any node can tell the whole map; the masters first, whose connections are open and in use.
    std::vector<bool> master(nodes.size(), false);
    for (auto node : slots)
        if (node >= 0) master[static_cast<std::size_t>(node)] = true;
    // Port 0 means no home was given; -1 then matches no node and the first pass below asks
    // nobody.
    int home = options.Home.Port > 0 ? NodeAt(options.Home) : -1;
    // NodeAt may just have appended the home node, which needs an entry here too.
    master.resize(nodes.size(), false);
    // Pass 0 takes the home node, pass 1 the other masters, pass 2 the rest. With nodes 0 to 3,
    // home 2 and masters 0 and 2, the order is 2, 0, 1, 3.
    for (int pass : {0, 1, 2})
        for (std::size_t i = 0; i < master.size(); ++i) {
            bool isHome = static_cast<int>(i) == home;
            if (pass == 0 ? !isHome : isHome || master[i] != (pass == 1)) continue;
            std::string failure;
            RedisConnection* connection = Open(static_cast<int>(i), failure);
            if (!connection) continue;
            try {
                connection->Append({"CLUSTER", "SLOTS"});
                connection->Flush();
                RedisValue reply = connection->ReadReply();
                // An error or an empty list must not wipe a map that still works, so the next node
                // is asked.
                if (reply.Type != RedisValue::Kind::Array || reply.Elements.empty()) continue;
                ApplySlots(reply, nodes[i].Address.Host);
                return;
            } catch (const RedisError&) {
                Drop(static_cast<int>(i));
            }
        }
}

// Settles or requeues a call whose reply did not come. It reads the connection's state, so it has
// to run before Drop destroys the connection.
void RedisRouter::Lost(Pending pending, const RedisConnection& connection) {
    if (connection.TimedOut()) {
        replies[pending.Index] = ErrorValue("Redis did not answer in time");
    } else if (pending.Resent) {
        replies[pending.Index] = ErrorValue("Redis connection lost twice");
    } else {
        pending.Resent = true;
        ++retries;
        next.push_back(pending);
    }
}

void RedisRouter::Redirect(Pending pending, const std::string& error, int from) {
    // "MOVED 3999 127.0.0.1:6381" or "ASK 3999 127.0.0.1:6381"
    bool ask = StartsWith(error, "ASK ");
    std::string_view rest = std::string_view(error).substr(ask ? 4 : 6);
    std::size_t space = rest.find(' ');
    int slot = -1;
    RedisAddress address;
    bool parsed = space != std::string_view::npos &&
                  std::from_chars(rest.data(), rest.data() + space, slot).ec == std::errc() && slot >= 0 &&
                  slot < RedisSlotCount &&
                  ParseAddress(rest.substr(space + 1), nodes[static_cast<std::size_t>(from)].Address.Host, address);
    // The count rises before it is compared, so with MaxRedirects at 5 five redirections are
    // followed and the sixth becomes the reply.
    if (!cluster || !parsed || ++pending.Redirects > MaxRedirects) {
        replies[pending.Index] = ErrorValue("Redis redirection not followed: " + error);
        return;
    }
    int node = NodeAt(address);
    if (ask) {
        // ASK holds for this call alone while its slot migrates, so the slot map is left as it is.
        pending.Target = node;
        pending.Asking = true;
    } else {
        // One moved slot often means a failover or a resharding moved many: read the whole map soon.
        slots[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(node);
        // The map entry was just corrected, so going by the map leads to the new node, and a
        // Target left by an earlier ASK must not override it.
        pending.Target = -1;
        pending.Asking = false;
        stale = true;
    }
    ++retries;
    next.push_back(pending);
}

void RedisRouter::TryAgain(Pending pending, const std::string& error) {
    // Gives 2, 4, 8, 16 and 32 ms, then 50 ms from the sixth try on. The inner min keeps the shift
    // small however often the call is tried.
    auto wait = std::min(TryAgainFirst * (1 << std::min(pending.TryAgains, 10)), TryAgainLongest);
    auto now = Clock::now();
    // Counted from the start of the batch, not from this call's first TRYAGAIN, and a wait that
    // would end too late is not begun.
    if (now + wait > started + TryAgainFor) {
        replies[pending.Index] = ErrorValue("Redis kept answering " + error);
        return;
    }
    ++pending.TryAgains;
    // By the map again: the migration may have ended, or the keys be all on one side by now.
    pending.Target = -1;
    pending.Asking = false;
    // The next pass starts as a whole, so the longest wait asked for holds for every call in it.
    resumeAt = std::max(resumeAt, now + wait);
    ++retries;
    next.push_back(pending);
}

int RedisRouter::Wanted(int index, RedisConnection& connection) {
    Node& node = nodes[static_cast<std::size_t>(index)];
    // Replicas is filled only from the slot map, so a lone Redis keeps 0 and its durable calls do
    // not wait.
    int wanted = std::min(options.AckReplicas, node.Replicas);
    if (wanted <= 0) return 0;
    auto now = Clock::now();
    if (now >= node.OnlineUntil) {
        // "slave0:ip=…,port=…,state=online,offset=…,lag=…"; a replica still syncing says wait_bgsave,
        // send_bulk or the like.
        RedisValue info = connection.Command({"INFO", "replication"});
        const std::string& text = info.AsText();
        int online = 0;
        for (std::size_t at = text.find("\nslave"); at != std::string::npos; at = text.find("\nslave", at + 1)) {
            std::size_t end = text.find('\n', at + 1);
            // The line runs from after the newline found at "at" up to the next one: with at 10
            // and end 30 it is the 19 characters from 11 to 29. The last line may have no newline
            // and then takes the rest.
            std::string_view line =
                std::string_view(text).substr(at + 1, end == std::string::npos ? end : end - at - 1);
            // Other fields may start with "slave" as well; only a replica's own line carries an
            // ip.
            if (line.find(":ip=") != std::string_view::npos && line.find(",state=online,") != std::string_view::npos)
                ++online;
        }
        node.Online = online;
        node.OnlineUntil = now + MapLifetime;
    }
    // With two replicas wanted and one online, the write waits for one; with none online, no WAIT
    // is sent.
    return std::min(wanted, node.Online);
}

// Indexed by slot; the list is empty as long as no slot map has been read.
std::vector<RedisAddress> RedisRouter::SlotMasters() const {
    std::vector<RedisAddress> masters(slots.size());
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
        if (slots[slot] >= 0) masters[slot] = nodes[static_cast<std::size_t>(slots[slot])].Address;
    return masters;
}

// Writes one node's share in a single flush without reading the calls' replies. On failure it
// settles or requeues the calls and empties the share, which is how Run knows there is nothing to
// collect.
void RedisRouter::Send(int node, std::vector<Pending>& share) {
    std::string failure;
    RedisConnection* connection = Open(node, failure);
    if (!connection) {
        for (const auto& pending : share) replies[pending.Index] = ErrorValue(failure);
        share.clear();
        return;
    }
    try {
        // WAIT covers all earlier writes on its connection, so one at the end serves every durable
        // call of the share.
        bool durable = std::any_of(share.begin(), share.end(),
                                   [&](const Pending& pending) { return calls[pending.Index]->Script->Durable; });
        // Asked before the calls are queued: the answer to INFO is read at once.
        int wanted = durable ? Wanted(node, *connection) : 0;
        for (const auto& pending : share) {
            // ASKING has a reply of its own, which Collect reads before the call's.
            if (pending.Asking) connection->Append({"ASKING"});
            connection->Append(*calls[pending.Index], pending.FullText);
        }
        if (wanted > 0)
            connection->Append({"WAIT", std::to_string(wanted), std::to_string(options.AckTimeout.count())});
        connection->Flush();
        waits[static_cast<std::size_t>(node)] = wanted;
    } catch (const RedisError&) {
        for (const auto& pending : share) Lost(pending, *connection);
        Drop(node);
        share.clear();
    }
}

// Reads replies in exactly the order Send queued them: for each call the one to ASKING, if sent,
// then its own, and WAIT's last. One read too few or too many would give later calls the wrong
// answers.
void RedisRouter::Collect(int node, std::vector<Pending>& share, int waitFor) {
    // Redirect may add nodes, so the node is looked up afresh after it.
    RedisConnection& connection = *nodes[static_cast<std::size_t>(node)].Connection;
    written.clear();
    // If reading fails at call 2 of four, calls 2 and 3 are lost, and so are the durable ones
    // among 0 and 1 that had been answered. Other answers already stored stand.
    auto lose = [&](std::size_t from) {
        for (std::size_t j = from; j < share.size(); ++j) Lost(share[j], connection);
        // Their WAIT never answered: whether the writes reached a replica is unknown.
        for (const auto& pending : written) Lost(pending, connection);
        Drop(node);
    };
    for (std::size_t k = 0; k < share.size(); ++k) {
        Pending pending = share[k];
        RedisValue reply;
        try {
            if (pending.Asking) connection.ReadReply();
            reply = connection.ReadReply();
        } catch (const RedisError&) {
            lose(k);
            return;
        }
        if (reply.IsError()) {
            if (StartsWith(reply.Text, "MOVED ") || StartsWith(reply.Text, "ASK ")) {
                Redirect(pending, reply.Text, node);
                continue;
            }
            if (StartsWith(reply.Text, "TRYAGAIN")) {
                TryAgain(pending, reply.Text);
                continue;
            }
            // The server does not have the script cached, so the call goes out once more with its
            // full text. The flag keeps a second such reply from looping.
            if (reply.IsNoScript() && !pending.FullText) {
                pending.FullText = true;
                ++retries;
                next.push_back(pending);
                continue;
            }
            // The error still becomes this call's reply; only later calls gain from a newer map.
            if (StartsWith(reply.Text, "CLUSTERDOWN")) stale = cluster;
        } else if (calls[pending.Index]->Script->Durable) {
            // The reply is stored below, but stays provisional until WAIT has answered.
            written.push_back(pending);
        }
        replies[pending.Index] = std::move(reply);
    }
    // No WAIT was sent, so there is no further reply to read.
    if (waitFor <= 0) return;
    RedisValue acked;
    try {
        acked = connection.ReadReply();
    } catch (const RedisError&) {
        // Each call has had its own reply by now, so only the durable ones count as lost.
        lose(share.size());
        return;
    }
    long long replicas = acked.Type == RedisValue::Kind::Integer ? acked.Integer : 0;
    if (replicas >= waitFor) return;
    // WAIT gives one count for the whole share and cannot tell which write fell short, so every
    // durable answer in it is replaced.
    for (const auto& pending : written)
        replies[pending.Index] = ErrorValue("the write reached " + std::to_string(replicas) + " of " +
                                            std::to_string(waitFor) + " replicas in time");
    // A replica that does not answer may be gone: the map says how many are left.
    stale = cluster;
}

// The replies span must be at least as long as the batch, since each call writes to its own index.
void RedisRouter::Run(std::span<const RedisCall* const> batch, std::span<RedisValue> answers) {
    calls = batch;
    replies = answers;
    started = Clock::now();
    resumeAt = started;
    if (!discovered) {
        try {
            Discover();
        } catch (const RedisError& error) {
            // discovered is still false, so the next batch tries the discovery again.
            for (auto& reply : replies) reply = ErrorValue(error.what());
            return;
        }
    }
    next.clear();
    for (std::size_t i = 0; i < calls.size(); ++i) next.push_back(Pending{.Index = i});
    while (!next.empty()) {
        current.swap(next);
        next.clear();
        if (Clock::now() < resumeAt) std::this_thread::sleep_until(resumeAt);
        if (cluster) {
            auto now = Clock::now();
            // Comes before the shares are sized, because a new map can add nodes.
            if ((stale && now >= nextRefresh) || now >= mapExpires) Refresh();
        }
        shares.resize(nodes.size());
        for (auto& share : shares) share.clear();
        for (const auto& pending : current) {
            // A node named by ASK goes before the slot map.
            int node = pending.Target >= 0 ? pending.Target : NodeFor(*calls[pending.Index]);
            if (node < 0) {
                replies[pending.Index] =
                    ErrorValue("no Redis node serves the slot of " + calls[pending.Index]->Argv[1]);
                stale = cluster;
                continue;
            }
            shares[static_cast<std::size_t>(node)].push_back(pending);
        }
        // Shares are sent to every node before any reply is read, so the nodes work at once.
        std::size_t count = shares.size();
        // The count was taken before Collect runs: a node that a redirection adds gets its share
        // in the next pass.
        waits.assign(count, 0);
        for (std::size_t n = 0; n < count; ++n)
            if (!shares[n].empty()) Send(static_cast<int>(n), shares[n]);
        for (std::size_t n = 0; n < count; ++n)
            if (!shares[n].empty()) Collect(static_cast<int>(n), shares[n], waits[n]);
    }
}

} // namespace Gamed
