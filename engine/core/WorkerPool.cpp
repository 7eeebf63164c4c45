/*
 * Runs queued tasks on a fixed set of threads. Run adds a task under the mutex and wakes one
 * worker, and each worker's Work loop takes the front task and runs it with the mutex released.
 * The queue, the running count and the stopping flag are shared under that mutex.
 */
#include "engine/core/WorkerPool.h"

namespace Engine {

WorkerPool::WorkerPool(std::size_t count) {
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (auto& thread : threads) thread.join();
}

void WorkerPool::Run(Task task) {
    if (threads.empty()) {
        try {
            task();
        } catch (...) {}
        return;
    }
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(task));
    }
    wake.notify_one();
}

void WorkerPool::WaitIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return queue.empty() && running == 0; });
}

WorkerPool& WorkerPool::Shared() {
#ifdef __EMSCRIPTEN__
    static WorkerPool pool(0);
#else
    static WorkerPool pool(2);
#endif
    return pool;
}

void WorkerPool::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) return; // stopping, and everything queued has run
        Task task = std::move(queue.front());
        queue.pop_front();
        ++running;
        lock.unlock();
        try {
            task();
        } catch (...) {}
        // Destroys the task's captures while the mutex is free and the task still counts as
        // running, so WaitIdle returns only after they are gone.
        task = nullptr;
        lock.lock();
        --running;
        if (queue.empty() && running == 0) idle.notify_all();
    }
}

} // namespace Engine
