/*
 * Routes script calls from event loops to per-node worker threads and brings the replies back. A
 * loop collects calls in its own inbox with Send; Flush looks up each call's node in the slot
 * table and moves it to the queue of the loop's lane there. Serve drains that queue through the
 * worker's router, publishes a changed slot map, and Deliver puts the replies in the inboxes for
 * Take. Three kinds of lock guard this: mapLock for nodes and slots, one per worker queue, one per
 * inbox; Flush and Deliver hold no two of them at once.
 */
#include "server/RedisNodes.h"

#include "server/RedisKeySlot.h"
#include "server/ServiceMetrics.h"

#include <algorithm>

namespace Gamed {

namespace {

// Calls one worker sends in one pass; more wait for the next.
constexpr std::size_t MaxCallsPerPass = 1024;

} // namespace

// Lives on the heap behind a unique_ptr, so pointers to it stay valid while the workers vector
// grows. Apart from Queue and Stop, its fields are set up before its thread starts.
struct RedisNodes::Worker {
    RedisAddress Address;
    std::unique_ptr<RedisRouter> Router;
    std::thread Thread;
    std::mutex Lock;
    std::condition_variable Ready;
    std::vector<Job> Queue; // guarded by Lock
    bool Stop = false;      // guarded by Lock
    // The router's map version last handled; Discover sets it before the threads start, and after
    // that only the worker's own thread touches it.
    std::uint64_t MapSeen = 0;
    std::shared_ptr<std::atomic<std::size_t>> Depth; // shared by the node's lanes
    // The three counters are shared by the node's lanes and stay null without metrics.
    MetricCounter* Calls = nullptr;
    MetricCounter* Errors = nullptr;
    MetricCounter* Retries = nullptr;
};

RedisNodes::RedisNodes(std::vector<RedisAddress> seeds, RedisRouterOptions options, int loops,
                       std::function<void(int)> wake, ServiceMetrics* metrics)
    : seeds(std::move(seeds)), options(options), wake(std::move(wake)), metrics(metrics),
      laneCount(std::max(loops, 1)) {
    for (int i = 0; i < laneCount; ++i) inboxes.push_back(std::make_unique<Inbox>());
    slotNode.assign(RedisSlotCount, -1);
}

RedisNodes::~RedisNodes() {
    std::vector<Worker*> all;
    {
        // Setting stopping and listing the workers under one lock means a worker made later by
        // Publish gets no thread, so none is missed by the join below.
        std::lock_guard guard(mapLock);
        stopping = true;
        for (auto& worker : workers) all.push_back(worker.get());
    }
    for (Worker* worker : all) {
        {
            std::lock_guard guard(worker->Lock);
            worker->Stop = true;
        }
        worker->Ready.notify_one();
    }
    // Joined without mapLock, because a worker finishing its last pass may need that lock in
    // Publish.
    for (Worker* worker : all)
        if (worker->Thread.joinable()) worker->Thread.join();
}

int RedisNodes::NodeFor(const RedisAddress& address) {
    // Host and port must match exactly, so one server known under two host names counts as two
    // nodes.
    for (std::size_t i = 0; i < nodeLanes.size(); ++i) {
        const RedisAddress& known = nodeLanes[i].front()->Address;
        if (known.Port == address.Port && known.Host == address.Host) return static_cast<int>(i);
    }
    RedisRouterOptions own = options;
    own.Home = address;
    // The seeds first, so a lone Redis is found as one; then the node itself, so a master that joined
    // after them is reached even when they are gone.
    std::vector<RedisAddress> known = seeds;
    if (std::none_of(known.begin(), known.end(),
                     [&](const RedisAddress& seed) { return seed.Host == address.Host && seed.Port == address.Port; }))
        known.push_back(address);
    auto depth = std::make_shared<std::atomic<std::size_t>>(0);
    MetricCounter *calls = nullptr, *errors = nullptr, *retries = nullptr;
    if (metrics) {
        ServiceMetrics::Labels labels{{"node", address.Text()}};
        calls = &metrics->Counter("gamed_redis_calls_total", "Script calls sent to a Redis node.", labels);
        errors = &metrics->Counter("gamed_redis_errors_total",
                                   "Script calls a Redis node answered with an error, or not at all.", labels);
        retries = &metrics->Counter(
            "gamed_redis_retries_total",
            "Calls sent again by a node's workers: redirections, TRYAGAIN, lost connections, scripts sent in full.",
            labels);
        metrics->Gauge("gamed_redis_queued_calls", "Calls waiting for a Redis node's workers.", labels,
                       [depth] { return static_cast<double>(depth->load()); });
    }
    std::vector<Worker*> lanes;
    for (int lane = 0; lane < laneCount; ++lane) {
        auto worker = std::make_unique<Worker>();
        worker->Address = address;
        worker->Router = std::make_unique<RedisRouter>(known, own);
        worker->Depth = depth;
        worker->Calls = calls;
        worker->Errors = errors;
        worker->Retries = retries;
        Worker& made = *worker;
        workers.push_back(std::move(worker));
        // Before StartAll has run, workers are made without a thread, which lets Discover use
        // their routers from its own thread.
        if (running && !stopping) made.Thread = std::thread([this, &made] { Serve(made); });
        lanes.push_back(&made);
    }
    nodeLanes.push_back(std::move(lanes));
    return static_cast<int>(nodeLanes.size() - 1);
}

void RedisNodes::StartAll() {
    // Set even when stopping, and from here on NodeFor starts the threads of new workers itself.
    // The joinable test below keeps a worker from being started twice.
    running = true;
    if (stopping) return;
    for (auto& worker : workers)
        if (!worker->Thread.joinable()) worker->Thread = std::thread([this, w = worker.get()] { Serve(*w); });
}

void RedisNodes::Discover() {
    // The first worker reads the map (it throws when no seed answers); each master gets a worker,
    // connected now while descriptors are to be had, not at its first call. The threads start after.
    std::unique_lock guard(mapLock);
    if (discovered || running) return;
    Worker& first = *nodeLanes[static_cast<std::size_t>(NodeFor(seeds.front()))].front();
    // Released because the router's discovery waits on the network and Publish takes mapLock
    // itself; holding it here would deadlock.
    guard.unlock();
    first.Router->Discover();
    cluster = first.Router->IsCluster();
    std::vector<RedisAddress> found = first.Router->Masters();
    Publish(*first.Router);
    first.MapSeen = first.Router->MapVersion();
    guard.lock();
    std::vector<Worker*> others;
    // Publish has by now made the lanes of every master in the map, so this list covers them as
    // well as the first node's other lanes.
    for (auto& worker : workers)
        if (worker.get() != &first) others.push_back(worker.get());
    guard.unlock();
    for (Worker* worker : others) try {
            worker->Router->Discover();
            worker->MapSeen = worker->Router->MapVersion();
        } catch (const RedisError&) {
            // Tried again by its first call.
        }
    guard.lock();
    masters = std::move(found);
    discovered = true;
    StartAll();
}

std::vector<RedisAddress> RedisNodes::Masters() const {
    std::lock_guard guard(mapLock);
    return masters;
}

void RedisNodes::Publish(const RedisRouter& router) {
    // Reads the caller's own router, so it needs no lock; a worker passes only the router it owns.
    std::vector<RedisAddress> masters = router.SlotMasters();
    std::lock_guard guard(mapLock);
    if (!router.IsCluster()) return;
    // Built from scratch, so a slot the new map doesn't name goes back to -1 and keeps nothing
    // from the old table.
    std::vector<std::int16_t> fresh(RedisSlotCount, -1);
    const RedisAddress* last = nullptr;
    std::int16_t lastNode = -1;
    for (std::size_t slot = 0; slot < masters.size() && slot < fresh.size(); ++slot) {
        const RedisAddress& address = masters[slot];
        if (address.Port == 0) continue;
        // Neighbouring slots mostly share a master, so NodeFor's search runs once per run of equal
        // addresses, not once per slot.
        if (!last || last->Port != address.Port || last->Host != address.Host) {
            lastNode = static_cast<std::int16_t>(NodeFor(address));
            last = &address;
        }
        fresh[slot] = lastNode;
    }
    slotNode = std::move(fresh);
}

void RedisNodes::Send(int loop, const RedisCall& call, std::uint64_t tag) {
    // Takes no lock, since Outgoing belongs to the loop's thread. Only the call's address is kept.
    inboxes.at(static_cast<std::size_t>(loop))->Outgoing.push_back(Job{&call, loop, tag});
}

void RedisNodes::Flush(int loop) {
    Inbox& inbox = *inboxes.at(static_cast<std::size_t>(loop));
    if (inbox.Outgoing.empty()) return;
    std::vector<Worker*> targets;
    {
        std::lock_guard guard(mapLock);
        // A user that skipped Discover: the first worker reads the map at its first call.
        if (nodeLanes.empty()) NodeFor(seeds.front());
        if (!running) StartAll();
        inbox.Targets.clear();
        for (const Job& job : inbox.Outgoing) {
            int node = 0;
            // The first key (the request counter) shares its hash tag with every other key of the call.
            if (cluster && job.Call->Argv.size() >= 2)
                node = std::max<int>(slotNode[RedisKeySlot(job.Call->Argv[1])], 0);
            inbox.Targets.push_back(static_cast<std::int16_t>(node));
        }
        // Each loop has its own lane of every node, so the loops' calls to one node are under way at once.
        for (const auto& lanes : nodeLanes) targets.push_back(lanes[static_cast<std::size_t>(loop % laneCount)]);
    }
    for (std::size_t w = 0; w < targets.size(); ++w) {
        Worker& worker = *targets[w];
        std::unique_lock lock(worker.Lock, std::defer_lock);
        bool wasEmpty = false;
        std::size_t added = 0;
        // Goes through the calls once per node and keeps their order: with targets 0, 1, 0, node 0
        // gets the first and third call, and node 1 the second. A queue is locked only when its
        // first call turns up.
        for (std::size_t i = 0; i < inbox.Outgoing.size(); ++i) {
            if (inbox.Targets[i] != static_cast<std::int16_t>(w)) continue;
            if (added++ == 0) {
                lock.lock();
                wasEmpty = worker.Queue.empty();
            }
            worker.Queue.push_back(inbox.Outgoing[i]);
        }
        if (added == 0) continue;
        // Counted before the worker can take them, so the gauge never goes below zero.
        worker.Depth->fetch_add(added);
        lock.unlock();
        // A queue that already held calls needs no signal: its worker checks the queue before it
        // waits.
        if (wasEmpty) worker.Ready.notify_one();
    }
    inbox.Outgoing.clear();
}

void RedisNodes::Take(int loop, std::vector<Reply>& replies) {
    Inbox& inbox = *inboxes.at(static_cast<std::size_t>(loop));
    // The flag is cleared before the replies are moved. A reply added in between is either taken
    // now or announced by the flag Deliver sets afterwards, so none is left behind.
    if (!inbox.Waiting.exchange(false)) return;
    std::lock_guard guard(inbox.Lock);
    for (auto& reply : inbox.Replies) replies.push_back(std::move(reply));
    inbox.Replies.clear();
}

void RedisNodes::Serve(Worker& worker) {
    std::vector<Job> jobs, rest;
    std::vector<const RedisCall*> calls;
    std::vector<RedisValue> replies;
    for (;;) {
        {
            std::unique_lock guard(worker.Lock);
            worker.Ready.wait(guard, [&] { return worker.Stop || !worker.Queue.empty(); });
            // Stop is tested before the queue, so calls still waiting are dropped.
            if (worker.Stop) return;
            if (worker.Queue.size() <= MaxCallsPerPass) {
                // jobs is empty here, so the swap empties the queue and hands its storage back for
                // reuse.
                jobs.swap(worker.Queue);
            } else {
                // With 1500 calls queued, this pass takes the oldest 1024 and the next one the
                // remaining 476.
                jobs.assign(worker.Queue.begin(), worker.Queue.begin() + MaxCallsPerPass);
                worker.Queue.erase(worker.Queue.begin(), worker.Queue.begin() + MaxCallsPerPass);
            }
        }
        worker.Depth->fetch_sub(jobs.size());
        calls.clear();
        for (const Job& job : jobs) calls.push_back(job.Call);
        replies.assign(jobs.size(), RedisValue{});
        std::uint64_t retriedBefore = worker.Router->Retries();
        worker.Router->Run(calls, replies);
        if (worker.Calls) {
            worker.Calls->fetch_add(jobs.size(), std::memory_order_relaxed);
            std::size_t errors =
                std::count_if(replies.begin(), replies.end(), [](const RedisValue& v) { return v.IsError(); });
            worker.Errors->fetch_add(errors, std::memory_order_relaxed);
            // Retries() is a running total, so the difference is what this pass added.
            worker.Retries->fetch_add(worker.Router->Retries() - retriedBefore, std::memory_order_relaxed);
        }
        // Published before the replies go out, so a loop that flushes after seeing them already
        // uses the new slots.
        if (worker.Router->MapVersion() != worker.MapSeen) {
            worker.MapSeen = worker.Router->MapVersion();
            if (worker.Router->IsCluster()) {
                cluster = true;
                Publish(*worker.Router);
            }
        }
        Deliver(jobs, replies);
        jobs.clear();
    }
}

void RedisNodes::Deliver(std::vector<Job>& jobs, std::vector<RedisValue>& replies) {
    // A lane can serve several loops, as can one pass, so each inbox picks out its own jobs by
    // loop number.
    for (std::size_t loop = 0; loop < inboxes.size(); ++loop) {
        Inbox& inbox = *inboxes[loop];
        bool any = false;
        {
            std::lock_guard guard(inbox.Lock);
            for (std::size_t i = 0; i < jobs.size(); ++i)
                if (jobs[i].Loop == static_cast<int>(loop)) {
                    inbox.Replies.emplace_back(jobs[i].Tag, std::move(replies[i]));
                    any = true;
                }
        }
        if (any) {
            // Set before wake, so that the woken loop's Take finds the flag up.
            inbox.Waiting = true;
            if (wake) wake(static_cast<int>(loop));
        }
    }
}

} // namespace Gamed
