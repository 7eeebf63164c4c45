#pragma once

#include "server/Redis.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Gamed {

struct RedisAddress {
    std::string Host;
    int Port = 0;

    std::string Text() const { return Host + ":" + std::to_string(Port); }
};

struct RedisRouterOptions {
    // Bounds each connect, read and write.
    std::chrono::milliseconds Timeout{2000};
    // Replicas a durable call's writes must reach before its reply counts, capped at the replicas its
    // master has; 0 turns the wait off.
    int AckReplicas = 1;
    std::chrono::milliseconds AckTimeout{500};
    // The node asked first for the slot map: a router that serves one node's calls asks that node, so
    // another node that hangs never holds up its map.
    RedisAddress Home;
};

// Sends script calls to the Redis that holds their keys: one Redis, or the masters of a Redis Cluster
// found from seed nodes. The calls for one node go out in one pipelined write, and all nodes work at once.
// Not shared between threads: each event loop has its own, with its own connections and slot map.
//
// Rules callers rely on:
// 1. replies[i] answers calls[i]; a call that could not run gets an error value, Run never throws.
// 2. A connection the server closed while idle is found before use and opened again, at no cost to the
//    calls. A call whose connection broke before its reply came is sent once more on a new one (every
//    script is repeatable, see RedisScript); a call that timed out is not, its server is busy or gone.
// 3. MOVED updates the slot map and resends, ASK resends to the node named once; at most MaxRedirects each.
//    TRYAGAIN (a multi-key call while its slot migrates) is sent again by the slot map after a backoff
//    from TryAgainFirst, doubling up to TryAgainLongest, for as long as the batch is within TryAgainFor
//    of its start; past that the call gets the error.
//    A failing node or a CLUSTERDOWN reply has the map read again, at most every RefreshInterval; it is
//    read again every MapLifetime anyway, so a replica that joined counts for rule 4.
// 4. A durable call's reply counts only once WAIT says its writes reached the replicas asked for;
//    otherwise it gets an error value, though the write may have been applied on the master. Only
//    replicas the master reports online (linked and done with their sync) are asked for: one that is
//    still loading a full copy after a failover acknowledges nothing until it is done. The master is
//    asked again at most every MapLifetime.
// 5. A node that refused a connection is not tried again for RetryInterval, one that did not answer in time
//    (hung, or its host gone) not for HungInterval; its calls fail at once meanwhile.
class RedisRouter {
public:
    static constexpr int MaxRedirects = 5;
    static constexpr std::chrono::milliseconds RefreshInterval{100};
    static constexpr std::chrono::milliseconds RetryInterval{100};
    static constexpr std::chrono::milliseconds HungInterval{1000};
    static constexpr std::chrono::milliseconds MapLifetime{1000};
    static constexpr std::chrono::milliseconds TryAgainFirst{2};
    static constexpr std::chrono::milliseconds TryAgainLongest{50};
    // As long as one read may take (RedisRouterOptions::Timeout's default), inside the 3 s a proxy in
    // front gives an answer (deploy/nginx).
    static constexpr std::chrono::milliseconds TryAgainFor{2000};

    RedisRouter(std::vector<RedisAddress> seeds, RedisRouterOptions options);
    ~RedisRouter();
    RedisRouter(const RedisRouter&) = delete;
    RedisRouter& operator=(const RedisRouter&) = delete;

    // Finds out whether the seeds are a cluster, learns its slots and connects to every master; Run does
    // this on first use. Throws RedisError when no seed answers, or when several seeds are given and one
    // is a lone Redis.
    void Discover();
    bool IsCluster() const { return cluster; }
    // The nodes that serve slots (the one Redis when there is no cluster).
    std::vector<RedisAddress> Masters() const;

    void Run(std::span<const RedisCall* const> calls, std::span<RedisValue> replies);

    // Rises each time the slot map is read anew.
    std::uint64_t MapVersion() const { return mapVersion; }
    // The address of the master that serves each slot, as this router knows it; empty when unknown.
    std::vector<RedisAddress> SlotMasters() const;
    // Calls sent again so far: redirections, TRYAGAIN, lost connections and scripts sent in full.
    std::uint64_t Retries() const { return retries; }

private:
    using Clock = std::chrono::steady_clock;

    struct Node {
        RedisAddress Address;
        std::unique_ptr<RedisConnection> Connection;
        int Replicas = 0;
        int Online = 0; // replicas the master last said are online
        Clock::time_point OnlineUntil{};
        Clock::time_point RetryAt{};
    };
    struct Pending {
        std::size_t Index = 0;
        int Target = -1; // a node named by ASK; -1: by the slot map
        bool Asking = false;
        bool FullText = false;
        bool Resent = false;
        int Redirects = 0;
        int TryAgains = 0;
    };

    int NodeAt(const RedisAddress& address);
    int NodeFor(const RedisCall& call) const;
    RedisConnection* Open(int node, std::string& failure);
    void Refresh();
    void ApplySlots(const RedisValue& reply, const std::string& askedHost);
    // Sends one node's share of a pass and reads its replies, deciding what goes into the next pass.
    void Send(int node, std::vector<Pending>& share);
    void Collect(int node, std::vector<Pending>& share, int waitFor);
    void Redirect(Pending pending, const std::string& error, int from);
    void TryAgain(Pending pending, const std::string& error);
    void Lost(Pending pending, const RedisConnection& connection);
    // Closes a node's failed connection; one that timed out also keeps the node out for HungInterval.
    void Drop(int node);
    // How many replicas a durable write on the node waits for.
    int Wanted(int node, RedisConnection& connection);

    std::vector<RedisAddress> seeds;
    RedisRouterOptions options;
    bool discovered = false;
    bool cluster = false;
    std::vector<Node> nodes;
    std::vector<std::int16_t> slots; // slot -> node, -1 when no node serves it
    bool stale = false;
    Clock::time_point nextRefresh{};
    Clock::time_point mapExpires{};
    std::uint64_t mapVersion = 0;
    std::uint64_t retries = 0;

    // The batch under way; kept between batches for their capacity.
    Clock::time_point started{}, resumeAt{};
    std::span<const RedisCall* const> calls;
    std::span<RedisValue> replies;
    std::vector<std::vector<Pending>> shares;
    std::vector<int> waits;
    std::vector<Pending> current, next, written;
};

} // namespace Gamed
