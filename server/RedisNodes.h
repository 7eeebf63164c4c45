#pragma once

#include "server/RedisRouter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace Gamed {

class ServiceMetrics;

// Script calls from the event loops, each sent to the Redis node that holds its keys by a worker thread
// of that node's own, so a node that is slow or stopped delays only the calls for it. Each node has one
// worker (with its own connections) per loop: the loops' calls to one node are under way at once, as
// Redis takes them, and none waits for another loop's.
//
// Rules callers rely on:
// 1. Send never blocks on Redis: the call is kept until Flush, which queues the loop's calls for their
//    nodes' workers, by the newest slot map any worker has read. A worker sends everything queued for
//    it in one pipelined write through its own RedisRouter (which follows redirections, retries and
//    waits for replicas as that class says).
// 2. Every call sent gets exactly one reply, an error value when it could not run, handed back through
//    Take on its loop, with the tag it was sent with; the loop is woken (wake(loop), from a worker's
//    thread) when replies are waiting. The call must stay alive and unchanged until then.
// 3. A master that appears (a failover, a reshard onto a new node) gets its own workers the first time
//    a worker's map names it.
// 4. With metrics, each node's calls, error replies, calls sent again and queue depth are counted
//    (gamed_redis_calls_total, gamed_redis_errors_total, gamed_redis_retries_total,
//    gamed_redis_queued_calls), labelled with the node's address.
class RedisNodes {
public:
    using Reply = std::pair<std::uint64_t, RedisValue>;

    RedisNodes(std::vector<RedisAddress> seeds, RedisRouterOptions options, int loops, std::function<void(int)> wake,
               ServiceMetrics* metrics = nullptr);
    // Stops the workers; calls still queued get no reply.
    ~RedisNodes();
    RedisNodes(const RedisNodes&) = delete;
    RedisNodes& operator=(const RedisNodes&) = delete;

    // Learns the nodes, connects every master's worker and starts the workers; throws RedisError as
    // RedisRouter::Discover does. Send calls it on first use when it was not called.
    void Discover();
    bool IsCluster() const { return cluster; }
    // The masters Discover found.
    std::vector<RedisAddress> Masters() const;

    // From loop `loop`'s thread; the calls sent go out at the next Flush.
    void Send(int loop, const RedisCall& call, std::uint64_t tag);
    void Flush(int loop);
    // The replies that came for `loop` since its last Take, appended to `replies`.
    void Take(int loop, std::vector<Reply>& replies);

private:
    struct Job {
        const RedisCall* Call;
        int Loop;
        std::uint64_t Tag;
    };
    struct Worker;
    struct Inbox {
        std::mutex Lock;
        std::vector<Reply> Replies; // guarded by Lock
        std::atomic<bool> Waiting = false;
        std::vector<Job> Outgoing;         // the loop's own: sent, not flushed yet
        std::vector<std::int16_t> Targets; // the loop's own: each outgoing call's worker
    };

    // The node's index, its workers made (and started once running) when it is new; with mapLock held.
    int NodeFor(const RedisAddress& address);
    void StartAll(); // with mapLock held
    void Serve(Worker& worker);
    void Publish(const RedisRouter& router);
    void Deliver(std::vector<Job>& jobs, std::vector<RedisValue>& replies);

    std::vector<RedisAddress> seeds;
    RedisRouterOptions options;
    std::function<void(int)> wake;
    ServiceMetrics* metrics;
    std::vector<std::unique_ptr<Inbox>> inboxes;
    std::atomic<bool> cluster = false;

    mutable std::mutex mapLock;
    const int laneCount;
    std::vector<std::unique_ptr<Worker>> workers; // guarded by mapLock; only grows
    std::vector<std::vector<Worker*>> nodeLanes;  // guarded by mapLock: each node's workers, one per loop
    std::vector<std::int16_t> slotNode;           // guarded by mapLock: slot -> node, -1 when unknown
    std::vector<RedisAddress> masters;            // guarded by mapLock: as Discover found them
    bool discovered = false;                      // guarded by mapLock
    bool running = false;                         // guarded by mapLock: the workers' threads are started
    bool stopping = false;                        // guarded by mapLock
};

} // namespace Gamed
