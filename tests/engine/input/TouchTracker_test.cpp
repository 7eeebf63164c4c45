/*
 * Feeds pointer events to a tracker and checks the touches that come out frame by frame. Down,
 * Move and Up only change the tracker; the Frame helper then emits one frame's touches, which also
 * moves the phases on. How many times Frame is called between events is therefore part of each
 * test, even where its result is dropped.
 */
#include "engine/input/TouchTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Engine::Input;
using Engine::TouchPhase;
using Engine::TouchTracker;

// The Input is new on each call, so whatever carries over between frames comes from the tracker
// alone.
std::vector<Engine::Touch> Frame(TouchTracker& tracker) {
    Input input;
    input.BeginFrame();
    tracker.Emit(input);
    return input.Touches();
}

constexpr TouchTracker::Key FingerA{7, 100};
constexpr TouchTracker::Key FingerB{7, 200};

TEST(TouchTracker, QuickTapStillBeginsInOneFrameAndEndsInTheNext) {
    TouchTracker tracker;
    tracker.Down(TouchTracker::MouseKey, {10, 20});
    // Both events arrive before any frame, so the tracker has to spread them out: Began first,
    // Ended at the release position one frame later, then nothing.
    tracker.Up(TouchTracker::MouseKey, {12, 22});
    auto first = Frame(tracker);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].phase, TouchPhase::Began);
    auto second = Frame(tracker);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].phase, TouchPhase::Ended);
    EXPECT_EQ(second[0].position, (Engine::Vector2{12, 22}));
    EXPECT_TRUE(Frame(tracker).empty());
    EXPECT_TRUE(tracker.Empty());
}

TEST(TouchTracker, HeldPointerIsStationaryUntilItMoves) {
    TouchTracker tracker;
    tracker.Down(FingerA, {5, 5});
    EXPECT_EQ(Frame(tracker)[0].phase, TouchPhase::Began);
    EXPECT_EQ(Frame(tracker)[0].phase, TouchPhase::Stationary);
    // A move to the position already held does not count as movement.
    tracker.Move(FingerA, {5, 5});
    EXPECT_EQ(Frame(tracker)[0].phase, TouchPhase::Stationary);
    tracker.Move(FingerA, {6, 5});
    EXPECT_EQ(Frame(tracker)[0].phase, TouchPhase::Moved);
    EXPECT_EQ(Frame(tracker)[0].phase, TouchPhase::Stationary);
}

TEST(TouchTracker, FingerIdsAreTheLowestFreeAndReusedAfterTheEnd) {
    TouchTracker tracker;
    tracker.Down(FingerA, {1, 1});
    tracker.Down(FingerB, {2, 2});
    auto both = Frame(tracker);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].fingerId, 0); // order of going down
    EXPECT_EQ(both[1].fingerId, 1);

    tracker.Up(FingerA, {1, 1});
    Frame(tracker); // A ends, B stays
    // A's end has been emitted, so id 0 is free again and the mouse takes it. The mouse is still
    // listed after B, because the list follows the order of going down and not the ids.
    tracker.Down(TouchTracker::MouseKey, {3, 3});
    auto next = Frame(tracker);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].fingerId, 1);
    EXPECT_EQ(next[1].fingerId, 0);
    EXPECT_EQ(next[1].phase, TouchPhase::Began);
}

TEST(TouchTracker, SamePointerPressedAgainBeforeTheFrameIsANewTouch) {
    TouchTracker tracker;
    tracker.Down(FingerA, {1, 1});
    Frame(tracker);
    tracker.Up(FingerA, {1, 1});
    // The first touch still has its end to report in this frame, so the new press cannot share its
    // id.
    tracker.Down(FingerA, {9, 9});
    auto touches = Frame(tracker);
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Ended);
    EXPECT_EQ(touches[1].phase, TouchPhase::Began);
    EXPECT_NE(touches[0].fingerId, touches[1].fingerId);
}

TEST(TouchTracker, CancelAllEndsEveryPointerAsCanceled) {
    TouchTracker tracker;
    tracker.Down(FingerA, {1, 1});
    tracker.Down(FingerB, {2, 2});
    Frame(tracker);
    tracker.CancelAll();
    for (const auto& t : Frame(tracker)) EXPECT_EQ(t.phase, TouchPhase::Canceled);
    EXPECT_TRUE(tracker.Empty());
}

TEST(TouchTracker, MovesAndReleasesOfUnknownPointersAreIgnored) {
    TouchTracker tracker;
    tracker.Move(FingerA, {1, 1});
    tracker.Up(FingerB, {1, 1});
    EXPECT_TRUE(Frame(tracker).empty());
}

} // namespace
