/*
 * Covers that each task handed to Run is run, even after another task threw or once the pool is
 * being destroyed, and that a pool with no threads runs tasks inline. The tasks capture locals by
 * reference, so each counter is declared before its pool and outlives the workers.
 */
#include "engine/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

TEST(WorkerPool, RunsEveryTaskAndWaitsForIdle) {
    std::atomic<int> done{0};
    Engine::WorkerPool pool(3);
    for (int i = 0; i < 100; ++i) pool.Run([&] { ++done; });
    pool.WaitIdle();
    EXPECT_EQ(done.load(), 100);
}

TEST(WorkerPool, AThrowingTaskDoesNotStopTheWorker) {
    std::atomic<int> done{0};
    Engine::WorkerPool pool(1);
    pool.Run([] { throw std::runtime_error("lost"); });
    // With a single worker, this count rises only if the thread outlives the exception before it.
    pool.Run([&] { ++done; });
    pool.WaitIdle();
    EXPECT_EQ(done.load(), 1);
}

TEST(WorkerPool, DestructionRunsWhatIsQueued) {
    std::atomic<int> done{0};
    {
        Engine::WorkerPool pool(1);
        // There is no WaitIdle here, so leaving the scope has to drain the queue.
        for (int i = 0; i < 20; ++i) pool.Run([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 20);
}

TEST(WorkerPool, ZeroThreadsRunEachTaskInsideRunOnTheCallersThread) {
    Engine::WorkerPool pool(0);
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    pool.Run([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, caller);
    pool.Run([] { throw std::runtime_error("lost"); }); // dropped, as on a worker
    pool.WaitIdle();
}
