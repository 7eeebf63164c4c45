/*
 * Pins down, frame by frame, when the steps of a coroutine builder run, end, restart and stop. A
 * test fills a builder from the factory with steps, starts it from the host's update callback in
 * frame 0, runs a number of frames and compares a log of "what@frame" entries. The first step runs
 * inside Run itself, and later ones in the coroutine pass of their frame, which comes after the
 * update callback. Expected frames therefore depend on the harness delta, 0.125 s unless a test
 * sets another.
 */
#include "support/EngineHarness.h"

#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineBuilder.h"
#include "common/coroutines/CoroutineFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Assets::Common::Scripts::Coroutines;
using namespace Assets::Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;
using TestSupport::EngineHarness;

// A builder made outside the factory (on the stack, or as a copy) would have empty barriers.
static_assert(!std::is_constructible_v<CoroutineBuilder, Engine::Component&>);
static_assert(!std::is_copy_constructible_v<CoroutineBuilder> && !std::is_move_constructible_v<CoroutineBuilder>);

class CoroutineBuilderTest : public ::testing::Test {
protected:
    explicit CoroutineBuilderTest(float delta = 0.125f) : h(delta), factory(*h.host) {}

    // Records "<what>@<frame>".
    std::function<void()> Mark(std::string what) {
        // The frame is read when the step runs, not when Mark is called; what is copied because
        // the caller's string is gone by then.
        return [this, what] { events.push_back(what + "@" + std::to_string(h.Frame())); };
    }
    std::function<void(float)> MarkValue(std::string what) {
        return [this, what](float v) {
            std::ostringstream out;
            // Rounded to four decimals so that float noise doesn't reach the compared text: 2/3
            // prints as 0.6667.
            out << what << "(" << std::round(v * 10000) / 10000 << ")@" << h.Frame();
            events.push_back(out.str());
        };
    }
    // Calls `action` inside frame 0's per-frame step, then runs `frames` frames in all.
    void RunFrom(std::function<void()> action, int frames) {
        // The callback runs in each frame, so the check on frame 0 keeps the action from being
        // repeated.
        h.host->onUpdate = [this, action] {
            if (h.Frame() == 0) action();
        };
        h.Frames(frames);
    }

    // Declared before factory, which is built from *h.host; members are initialised in declaration
    // order.
    EngineHarness h;
    CoroutineFactory factory;
    std::vector<std::string> events;
};

// The change adds 0.125 / 0.5 = 0.25 a frame, so it reaches 1 in frame 3 and ends in frame 4,
// where g runs at once. The wait starts one frame after g, in frame 5, and needs two frames of
// 0.125 s, which puts h in frame 7.
TEST_F(CoroutineBuilderTest, WorkedExampleFrameByFrame) {
    BuilderPtr b = factory.Create();
    ChangeValue(*b, 0.0f, 1.0f, MarkValue("f"), 0.5f);
    AddAction(*b, Mark("g"));
    Wait(*b, 0.25f);
    AddAction(*b, Mark("h"));
    std::vector<bool> idle;
    // Sampled once a frame, so the index in idle is the frame number.
    h.host->onLateUpdate = [&] { idle.push_back(b->GetCoroutine().Empty()); };
    RunFrom([&] { b->Run(); }, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"f(0.25)@0", "f(0.5)@1", "f(0.75)@2", "f(1)@3", "g@4", "h@7"}));
    // GetCoroutine() becomes empty in frame 8, once h's step and the final waits have passed.
    EXPECT_EQ(idle, (std::vector<bool>{false, false, false, false, false, false, false, false, true, true}));
}

TEST_F(CoroutineBuilderTest, AChainOfImmediateStepsRunsInsideRunAndKeepsItsEndedHandle) {
    BuilderPtr empty = factory.Create();
    BuilderPtr immediate = factory.Create();
    immediate->Add([this]() -> Engine::Routine {
        events.push_back("once");
        co_return;
    });
    RunFrom(
        [&] {
            empty->Run();
            immediate->Run();
            // A run that finishes inside Run leaves a handle that is ended but not empty, whereas
            // the longer chain above ends up with an empty one. Code that asks whether a chain is
            // done has to accept both.
            EXPECT_FALSE(immediate->GetCoroutine().Empty());
            EXPECT_TRUE(immediate->GetCoroutine().Ended());
            EXPECT_TRUE(empty->GetCoroutine().Ended());
        },
        1);
    EXPECT_EQ(events, (std::vector<std::string>{"once"}));
}

// Steps added after InSequence wait for the whole parallel group before them, so "after" lands in
// frame 1 although three steps precede it. Within one frame the entries follow the order in which
// the chains were started, hence s1 before p1 and s2 before after.
TEST_F(CoroutineBuilderTest, SequenceStepsTakeConsecutiveFramesAndAParallelGroupOneFrame) {
    BuilderPtr seq = factory.Create();
    AddAction(*seq, Mark("s1"));
    AddAction(*seq, Mark("s2"));
    BuilderPtr par = factory.Create();
    par->InParallel();
    AddAction(*par, Mark("p1"));
    AddAction(*par, Mark("p2"));
    AddAction(*par, Mark("p3"));
    par->InSequence();
    AddAction(*par, Mark("after"));
    RunFrom(
        [&] {
            seq->Run();
            par->Run();
        },
        4);
    EXPECT_EQ(events, (std::vector<std::string>{"s1@0", "p1@0", "p2@0", "p3@0", "s2@1", "after@1"}));
}

TEST_F(CoroutineBuilderTest, ModesOnlyAffectLaterEntriesAndCopiedEntriesKeepTheirOwnBarriers) {
    BuilderPtr mixed = factory.Create();
    AddAction(*mixed, Mark("a"));
    // The mode belongs to the entry being added: b doesn't wait for a, even though a was added in
    // sequence.
    mixed->InParallel();
    AddAction(*mixed, Mark("b"));
    AddAction(*mixed, Mark("c"));
    EXPECT_EQ(mixed->GetActions().size(), 3u);

    BuilderPtr other = factory.Create(); // a sequence, never run itself
    AddAction(*other, Mark("o1"));
    AddAction(*other, Mark("o2"));
    BuilderPtr host = factory.Create();
    host->InParallel();
    // Copying takes the entries with their barriers as they are. The one ahead of o2 belongs to
    // other, which has run nothing, so it holds nothing back and o2 runs in frame 0 instead of 1.
    host->Add(*other);
    RunFrom(
        [&] {
            mixed->Run();
            host->Run();
        },
        2);
    EXPECT_EQ(events, (std::vector<std::string>{"a@0", "b@0", "c@0", "o1@0", "o2@0"}));
}

// The first run goes from 5 to 9 in two frames and gives 7 in frame 0. Its 9 never comes, because
// the restart in frame 1 happens before that frame's coroutine pass. From the new source 1 the
// halfway value is 5, delivered once by each of the two restarts inside Run; only the last of them
// goes on to 9 in frame 2.
TEST_F(CoroutineBuilderTest, RunAgainStopsTheCurrentRunAndReplaysFromTheStart) {
    BuilderPtr b = factory.Create();
    float source = 5.0f;
    ChangeValue(
        *b, [&source] { return source; }, 9.0f, MarkValue("v"), 0.25f);
    AddAction(*b, Mark("end"));
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) b->Run();
        if (h.Frame() == 1) {
            source = 1.0f;
            b->Run(); // restart: the getter is read again when the step starts
            b->Run(); // twice in one frame: the first restart's callbacks stop too
        }
    };
    h.Frames(5);
    EXPECT_EQ(events, (std::vector<std::string>{"v(7)@0", "v(5)@1", "v(5)@1", "v(9)@2", "end@3"}));
}

TEST_F(CoroutineBuilderTest, StopEndsTheRunAndLeavesTheEntries) {
    BuilderPtr b = factory.Create();
    AddAction(*b, Mark("a"));
    AddAction(*b, Mark("b"));
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) b->Run();
        // Stop returns the builder, and stopping an already stopped chain does nothing more. It
        // comes before frame 1's pass, so b is not reached.
        if (h.Frame() == 1) b->Stop().Stop();
    };
    h.Frames(3);
    EXPECT_EQ(events, (std::vector<std::string>{"a@0"}));
    EXPECT_TRUE(b->GetCoroutine().Empty());
    // Two actions in sequence make three entries, the extra one being the barrier between them.
    // Stop removes none of them, so the chain could be run again.
    EXPECT_EQ(b->GetActions().size(), 3u);
}

TEST_F(CoroutineBuilderTest, AStepThatStopsItsOwnChainEndsIt) {
    BuilderPtr b = factory.Create();
    // Moves the stopping step to frame 1, so that it runs from the coroutine pass and not from
    // inside Run.
    Wait(*b, 0.0f);
    AddAction(*b, [&] { b->Stop(); });
    AddAction(*b, Mark("never"));
    RunFrom([&] { b->Run(); }, 4);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(b->GetCoroutine().Empty());
}

// The final action behaves like one more step in sequence and so comes a frame after a.
TEST_F(CoroutineBuilderTest, FinalActionRunsAfterTheChain) {
    BuilderPtr b = factory.Create();
    AddAction(*b, Mark("a"));
    RunFrom([&] { b->Run([this] { events.push_back("final@" + std::to_string(h.Frame())); }); }, 4);
    EXPECT_EQ(events, (std::vector<std::string>{"a@0", "final@1"}));
}

TEST_F(CoroutineBuilderTest, JoinWaitsForTheRoutineAnEmptyHandleCostsAFrame) {
    BuilderPtr target = factory.Create();
    Wait(*target, 0.25f);
    BuilderPtr first = factory.Create();
    BuilderPtr second = factory.Create();
    BuilderPtr onEmpty = factory.Create();
    RunFrom(
        [&] {
            target->Run();
            // The target has to be running already, since Join is given the handle that exists at
            // this moment. Two chains may join the same routine, and both resume in the pass in
            // which it ends.
            Join(*first, target->GetCoroutine());
            AddAction(*first, Mark("first"));
            Join(*second, target->GetCoroutine());
            AddAction(*second, Mark("second"));
            first->Run();
            second->Run();
            Join(*onEmpty, Engine::RoutineHandle{});
            AddAction(*onEmpty, Mark("afterEmpty"));
            onEmpty->Run();
        },
        6);
    // The wait ends in frame 2's pass; the target's main routine ends in that same pass.
    EXPECT_EQ(events, (std::vector<std::string>{"afterEmpty@1", "first@2", "second@2"}));
}

// The first chain delivers 0.5 and 1 (logged doubled, as v1 and v2), drops its last outside holder
// in frame 2 and still runs its next step in frame 3. The second drops its holder in frame 0,
// while its own Run is still on the stack. The weak pointers show that both builders are freed in
// the end.
TEST_F(CoroutineBuilderTest, AChainThatLetsGoOfItselfRunsOnOrIsStoppedCleanlyAndIsThenFreed) {
    BuilderPtr goesOn = factory.Create();
    BuilderPtr stopped = factory.Create();
    std::weak_ptr<ICoroutineBuilder> goesOnWatch = goesOn, stoppedWatch = stopped;
    // A raw pointer, so that the test itself holds nothing. It is valid only while the chain's
    // routines keep the builder alive, so it must not be used after the Stop in frame 3.
    ICoroutineBuilder* stoppedChain = stopped.get();
    // Too big to be kept inline in the step: the closure lives in a block the routines share.
    const std::string label(40, 'v');
    ChangeValue(
        *goesOn, 0.0f, 1.0f,
        [this, label](float v) {
            events.push_back(label.substr(0, 1) + std::to_string(static_cast<int>(v * 2)) + "@" +
                             std::to_string(h.Frame()));
        },
        0.25f);
    // The last holders go while the chains run.
    AddAction(*goesOn, [&] { goesOn.reset(); });
    AddAction(*goesOn, Mark("after"));
    AddAction(*stopped, [&] { stopped.reset(); });
    Wait(*stopped, 1.0f);
    AddAction(*stopped, Mark("never"));
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) {
            goesOn->Run();
            stopped->Run();
        }
        if (h.Frame() == 3) stoppedChain->Stop(); // held by nothing but the routines it stops
    };
    // Unstopped, the 1 s wait would run from frame 1 to frame 9, so twelve frames are enough to
    // see "never" if Stop failed.
    h.Frames(12);
    EXPECT_EQ(events, (std::vector<std::string>{"v1@0", "v2@1", "after@3"}));
    EXPECT_TRUE(goesOnWatch.expired());
    EXPECT_TRUE(stoppedWatch.expired());
}

struct ValueCase {
    float from, to, duration, delta;
    std::vector<std::string> expected;
};

// With 0.2 s frames and a duration of 0.3 s, progress is 0.2 / 0.3 = 0.6667 and then 0.4 / 0.3,
// which is capped so that the target 1 is delivered exactly. A duration of 0 gives the target in
// the first frame. The step ends one frame after delivering the target, without calling back
// again.
TEST(CoroutineSteps, ValueChangesDeliverOneFrameOfProgressFirstAndEndAFrameAfterTheTarget) {
    const std::vector<ValueCase> cases = {
        {0, 1, 0.5f, 0.125f, {"0.25@0", "0.5@1", "0.75@2", "1@3", "end@4"}},
        {0, 1, 0.3f, 0.2f, {"0.6667@0", "1@1", "end@2"}},
        {0, 1, 0.0f, 0.2f, {"1@0", "end@1"}},
    };
    for (const auto& c : cases) {
        TestSupport::EngineHarness h(c.delta);
        CoroutineFactory factory(*h.host);
        std::vector<std::string> events;
        BuilderPtr b = factory.Create();
        ChangeValue(
            *b, c.from, c.to,
            [&](float v) {
                std::ostringstream out;
                out << std::round(v * 10000) / 10000 << "@" << h.Frame();
                events.push_back(out.str());
            },
            c.duration);
        // The barrier behind the step passes in the frame the step ends.
        AddAction(*b, [&] { events.push_back("end@" + std::to_string(h.Frame())); });
        h.host->onUpdate = [&] {
            if (h.Frame() == 0) b->Run();
        };
        h.Frames(8);
        EXPECT_EQ(events, c.expected) << "duration " << c.duration << " delta " << c.delta;
    }
}

// Half of the change fits in each 0.25 s frame, so z is 4 and then 8, with 8 repeated in the frame
// the step ends. The float version lands on its target just as exactly but delivers it once, so a
// callback for vectors must tolerate the repeat.
TEST(CoroutineSteps, AVectorChangeLandingExactlyOnTheTargetDeliversItTwice) {
    TestSupport::EngineHarness h(0.25f);
    CoroutineFactory factory(*h.host);
    std::vector<std::string> events;
    BuilderPtr b = factory.Create();
    ChangeValue(
        *b, Engine::Vector3{0, 0, 0}, Engine::Vector3{2, 4, 8},
        [&](Engine::Vector3 v) {
            events.push_back(std::to_string(static_cast<int>(v.z)) + "@" + std::to_string(h.Frame()));
        },
        0.5f);
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) b->Run();
    };
    h.Frames(5);
    EXPECT_EQ(events, (std::vector<std::string>{"4@0", "8@1", "8@2"}));
}

TEST(CoroutineSteps, AZeroWaitResumesInTheNextPass) {
    TestSupport::EngineHarness h(0.125f);
    CoroutineFactory factory(*h.host);
    std::vector<std::uint64_t> frames;
    BuilderPtr b = factory.Create();
    Wait(*b, 0.0f);
    AddAction(*b, [&] { frames.push_back(h.Frame()); });
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) b->Run();
    };
    h.Frames(3);
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1}));
}

} // namespace
