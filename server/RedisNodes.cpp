#include "server/RedisNodes.h"

#include "server/RedisKeySlot.h"
#include "server/ServiceMetrics.h"

#include <algorithm>

namespace Gamed {

namespace {

// Calls one worker sends in one pass; more wait for the next.
constexpr std::size_t MaxCallsPerPass = 1024;

} // namespace

struct RedisNodes::Worker {
    RedisAddress Address;
    std::unique_ptr<RedisRouter> Router;
    std::thread Thread;
    std::mutex Lock;
    std::condition_variable Ready;
    std::vector<Job> Queue; // guarded by Lock
    bool Stop = false;      // guarded by Lock
    std::uint64_t MapSeen = 0;
    std::shared_ptr<std::atomic<std::size_t>> Depth = std::make_shared<std::atomic<std::size_t>>(0);
    MetricCounter* Calls = nullptr;
    MetricCounter* Errors = nullptr;
    MetricCounter* Retries = nullptr;
};

RedisNodes::RedisNodes(std::vector<RedisAddress> seeds, RedisRouterOptions options, int loops,
                       std::function<void(int)> wake, ServiceMetrics* metrics)
    : seeds(std::move(seeds)), options(options), wake(std::move(wake)), metrics(metrics) {
    for (int i = 0; i < std::max(loops, 1); ++i) inboxes.push_back(std::make_unique<Inbox>());
    slotWorker.assign(RedisSlotCount, -1);
}

RedisNodes::~RedisNodes() {
    std::vector<Worker*> all;
    {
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
    for (Worker* worker : all)
        if (worker->Thread.joinable()) worker->Thread.join();
}

RedisNodes::Worker& RedisNodes::WorkerFor(const RedisAddress& address) {
    for (auto& worker : workers)
        if (worker->Address.Port == address.Port && worker->Address.Host == address.Host) return *worker;
    auto worker = std::make_unique<Worker>();
    worker->Address = address;
    RedisRouterOptions own = options;
    own.Home = address;
    // The seeds first, so a lone Redis is found as one; then the node itself, so a master that joined
    // after them is reached even when they are gone.
    std::vector<RedisAddress> known = seeds;
    if (std::none_of(known.begin(), known.end(),
                     [&](const RedisAddress& seed) { return seed.Host == address.Host && seed.Port == address.Port; }))
        known.push_back(address);
    worker->Router = std::make_unique<RedisRouter>(std::move(known), own);
    if (metrics) {
        ServiceMetrics::Labels labels{{"node", address.Text()}};
        worker->Calls = &metrics->Counter("gamed_redis_calls_total", "Script calls sent to a Redis node.", labels);
        worker->Errors =
            &metrics->Counter("gamed_redis_errors_total", "Script calls a Redis node answered with an error, or not at all.",
                              labels);
        worker->Retries = &metrics->Counter(
            "gamed_redis_retries_total",
            "Calls sent again by a node's worker: redirections, TRYAGAIN, lost connections, scripts sent in full.", labels);
        metrics->Gauge("gamed_redis_queued_calls", "Calls waiting for a Redis node's worker.", labels,
                       [depth = worker->Depth] { return static_cast<double>(depth->load()); });
    }
    Worker& made = *worker;
    workers.push_back(std::move(worker));
    if (running && !stopping) made.Thread = std::thread([this, &made] { Serve(made); });
    return made;
}

void RedisNodes::StartAll() {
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
    Worker& first = workers.empty() ? WorkerFor(seeds.front()) : *workers.front();
    guard.unlock();
    first.Router->Discover();
    cluster = first.Router->IsCluster();
    std::vector<RedisAddress> found = first.Router->Masters();
    Publish(*first.Router);
    first.MapSeen = first.Router->MapVersion();
    guard.lock();
    std::vector<Worker*> others;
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
    std::vector<RedisAddress> masters = router.SlotMasters();
    std::lock_guard guard(mapLock);
    if (!router.IsCluster()) return;
    std::vector<std::int16_t> fresh(RedisSlotCount, -1);
    const RedisAddress* last = nullptr;
    std::int16_t lastWorker = -1;
    for (std::size_t slot = 0; slot < masters.size() && slot < fresh.size(); ++slot) {
        const RedisAddress& address = masters[slot];
        if (address.Port == 0) continue;
        if (!last || last->Port != address.Port || last->Host != address.Host) {
            Worker& worker = WorkerFor(address);
            lastWorker = static_cast<std::int16_t>(
                std::find_if(workers.begin(), workers.end(), [&](const auto& w) { return w.get() == &worker; }) -
                workers.begin());
            last = &address;
        }
        fresh[slot] = lastWorker;
    }
    slotWorker = std::move(fresh);
}

void RedisNodes::Send(int loop, const RedisCall& call, std::uint64_t tag) {
    Worker* worker = nullptr;
    {
        std::lock_guard guard(mapLock);
        // A user that skipped Discover: the first worker reads the map at its first call.
        if (workers.empty()) WorkerFor(seeds.front());
        if (!running) StartAll();
        int index = 0;
        // The first key (the request counter) shares its hash tag with every other key of the call.
        if (cluster && call.Argv.size() >= 2) index = std::max<int>(slotWorker[RedisKeySlot(call.Argv[1])], 0);
        worker = workers[static_cast<std::size_t>(index)].get();
    }
    bool wasEmpty;
    {
        std::lock_guard guard(worker->Lock);
        wasEmpty = worker->Queue.empty();
        worker->Queue.push_back(Job{&call, loop, tag});
    }
    worker->Depth->fetch_add(1);
    if (wasEmpty) worker->Ready.notify_one();
}

void RedisNodes::Take(int loop, std::vector<Reply>& replies) {
    Inbox& inbox = *inboxes.at(static_cast<std::size_t>(loop));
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
            if (worker.Stop) return;
            if (worker.Queue.size() <= MaxCallsPerPass) {
                jobs.swap(worker.Queue);
            } else {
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
            std::size_t errors = std::count_if(replies.begin(), replies.end(), [](const RedisValue& v) { return v.IsError(); });
            worker.Errors->fetch_add(errors, std::memory_order_relaxed);
            worker.Retries->fetch_add(worker.Router->Retries() - retriedBefore, std::memory_order_relaxed);
        }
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
            inbox.Waiting = true;
            if (wake) wake(static_cast<int>(loop));
        }
    }
}

} // namespace Gamed
