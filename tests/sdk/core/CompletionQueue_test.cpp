/*
 * Posts closures to a CompletionQueue and pumps it by hand to check when they run, in what order,
 * and what a throwing one does to the rest. One Pump stands for one frame, and the closures record
 * their effects in locals of the test.
 */
#include "sdk/core/CompletionQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"

using Sdk::CompletionQueue;

TEST(CompletionQueue, DeliversOnlyAtALaterPumpInPostingOrderAfterTheirDelay) {
    CompletionQueue queue;
    std::vector<std::string> order;
    queue.Post([&] { order.push_back("slow"); }, 3);
    queue.Post([&] { order.push_back("a"); });
    queue.Post([&] { order.push_back("b"); }, 0); // clamped to one frame
    EXPECT_TRUE(order.empty());

    EXPECT_EQ(queue.Pump(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    // Nothing is due at the second pump; the third reaches the delay of 3 that "slow" was posted
    // with.
    EXPECT_EQ(queue.Pump(), 0u);
    EXPECT_EQ(queue.Pump(), 1u);
    EXPECT_EQ(order.back(), "slow");
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST(CompletionQueue, WorkPostedByACompletionWaitsForTheNextPump) {
    CompletionQueue queue;
    int inner = 0;
    queue.Post([&] { queue.Post([&] { ++inner; }); });
    queue.Pump();
    EXPECT_EQ(inner, 0);
    queue.Pump();
    EXPECT_EQ(inner, 1);
}

TEST(CompletionQueue, AThrowingCompletionIsLoggedAndTheOthersStillRun) {
    CompletionQueue queue;
    std::vector<std::string> lines;
    Engine::Log::SetStderrEnabled(false);
    const int observer = Engine::Log::AddObserver([&](Engine::LogLevel level, std::string_view text) {
        if (level == Engine::LogLevel::Exception) lines.emplace_back(text);
    });
    bool ran = false;
    queue.Post([] { throw std::runtime_error("boom"); });
    queue.Post([&] { ran = true; });
    queue.Pump();
    // Log state is global and the observer writes to the local `lines`, so both are put back
    // before the test ends.
    Engine::Log::RemoveObserver(observer);
    Engine::Log::SetStderrEnabled(true);

    EXPECT_TRUE(ran);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("boom"), std::string::npos);
}
