#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

// Background threads for work off the frame thread. Tasks start in submission order, each on the
// next free worker; a task handles its own errors (an exception escaping one is dropped, since
// the platform log belongs to the frame thread). Destruction runs every queued task, then joins.
// A pool of zero threads runs each task inside Run, on the caller's thread: the browser build's
// shared pool is one, since threads there would need a cross-origin-isolated page.
class WorkerPool {
public:
    using Task = std::function<void()>;

    explicit WorkerPool(std::size_t threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    void Run(Task task);
    // Blocks until no task is queued or running.
    void WaitIdle();

    // The process-wide pool.
    static WorkerPool& Shared();

private:
    void Work();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Task> queue;
    std::size_t running = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

} // namespace Engine
