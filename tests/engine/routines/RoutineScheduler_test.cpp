/*
 * Runs coroutine routines inside an engine harness and compares the exact order in which their
 * steps ran. The small routines write name@frame marks into a shared trace, the host component's
 * update callback starts or stops them, and the test then advances a few frames. Event lists are
 * compared whole, so a step that runs a frame early, runs twice or wakes in another order fails
 * the test. Callbacks run every frame, which is why they check the frame number before acting.
 */
#include "support/EngineHarness.h"

#include "engine/routines/RoutineScheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Engine::NextFrame;
using Engine::Routine;
using Engine::RoutineHandle;
using Engine::WaitForSeconds;
using TestSupport::EngineHarness;

// Records "<name>@<frame>" each time it runs a step.
struct Trace {
    std::vector<std::string> events;
    // Mark reads the frame number through this pointer without a check, so it must be set before
    // the first mark; the fixture's constructor does that.
    EngineHarness* h = nullptr;
    void Mark(const std::string& name) { events.push_back(name + "@" + std::to_string(h->Frame())); }
};

// Suspends once per step, so n steps started in frame f mark f to f+n-1 and the end mark falls in
// f+n: two steps from frame 0 give a@0, a@1, a.end@2. The name is taken by value because a
// coroutine keeps its own copy of such parameters across suspensions; the trace is a reference and
// must outlive the routine.
Routine Frames(Trace& trace, std::string name, int steps) {
    for (int i = 0; i < steps; ++i) {
        trace.Mark(name);
        co_await NextFrame{};
    }
    trace.Mark(name + ".end");
}

Routine Immediate(Trace& trace, std::string name) {
    trace.Mark(name);
    co_return;
}

// The frames on the two marks show how long the join held the routine; equal frames mean it went
// on without waiting.
Routine Joiner(Trace& trace, std::string name, RoutineHandle target) {
    trace.Mark(name);
    co_await target;
    trace.Mark(name + ".after");
}

Routine Timed(Trace& trace, std::string name, double seconds) {
    trace.Mark(name);
    co_await WaitForSeconds{seconds};
    trace.Mark(name + ".after");
}

class RoutineSchedulerTest : public ::testing::Test {
protected:
    RoutineSchedulerTest() { trace.h = &h; }
    RoutineHandle Start(Routine r) { return h.host->StartRoutine(std::move(r)); }

    // 0.125 is exact in binary, so a wait of 0.25 seconds is exactly two frames and no rounding
    // can shift the expected frame.
    EngineHarness h{0.125f};
    Trace trace;
};

TEST_F(RoutineSchedulerTest, FirstStepRunsInsideStartAndAnEndedRoutineStillReturnsItsHandle) {
    RoutineHandle handle;
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) handle = Start(Immediate(trace, "a"));
    };
    h.Frames(1);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"a@0"}));
    EXPECT_FALSE(handle.Empty());
    EXPECT_TRUE(handle.Ended());
}

TEST_F(RoutineSchedulerTest, SuspendedRoutinesResumeFromTheNextFramesPassInSuspensionOrder) {
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) {
            Start(Frames(trace, "a", 2));
            Start(Frames(trace, "b", 1));
        }
    };
    h.host->onLateUpdate = [&] { trace.Mark("late"); };
    // In frames 1 and 2 the routine marks come before that frame's late mark, which places the
    // resume pass between update and late update. Routine b has one step and so ends in frame 1,
    // while a ends in frame 2.
    h.Frames(3);
    EXPECT_EQ(trace.events,
              (std::vector<std::string>{"a@0", "b@0", "late@0", "a@1", "b.end@1", "late@1", "a.end@2", "late@2"}));
}

TEST_F(RoutineSchedulerTest, TimedWaitsCountGameTimeAndAZeroWaitStillTakesAFrame) {
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) {
            Start(Timed(trace, "quarter", 0.25));
            Start(Timed(trace, "zero", 0.0));
        }
    };
    h.Frames(4);
    // The quarter wait starts first but ends last: 0.25 / 0.125 gives frame 2, while the zero wait
    // resumes in frame 1 and not within frame 0.
    EXPECT_EQ(trace.events, (std::vector<std::string>{"quarter@0", "zero@0", "zero.after@1", "quarter.after@2"}));
}

TEST_F(RoutineSchedulerTest, JoinRules) {
    h.host->onUpdate = [&] {
        if (h.Frame() != 0) return;
        RoutineHandle ended = Start(Immediate(trace, "done"));
        Start(Joiner(trace, "onEnded", ended));           // goes on at once
        Start(Joiner(trace, "onEmpty", RoutineHandle{})); // waits one frame
        RoutineHandle running = Start(Frames(trace, "target", 1));
        Start(Joiner(trace, "first", running));
        Start(Joiner(trace, "second", running));
    };
    // The empty join wakes before target.end because it was suspended before the target started
    // its wait. The two joiners wake in the order they joined, in the same frame as the target's
    // end rather than one later.
    h.Frames(2);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"done@0", "onEnded@0", "onEnded.after@0", "onEmpty@0", "target@0",
                                                      "first@0", "second@0", "onEmpty.after@1", "target.end@1",
                                                      "first.after@1", "second.after@1"}));
}

TEST_F(RoutineSchedulerTest, StopEndsAtOnceWakesWaitersInsideTheCallAndIsSafeTwice) {
    RoutineHandle target;
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) {
            target = Start(Frames(trace, "target", 5));
            Start(Joiner(trace, "waiter", target));
        }
        // Update runs before the resume pass, so the target is stopped before its second step and
        // no target@1 appears. The waiter's mark between "stop" and "stopped" proves that it was
        // woken inside the call.
        if (h.Frame() == 1) {
            trace.Mark("stop");
            h.host->StopRoutine(target);
            trace.Mark("stopped");
            h.host->StopRoutine(target);
        }
    };
    // Runs past the stop so that any of the target's five steps still pending would show up in the
    // trace.
    h.Frames(4);
    EXPECT_TRUE(target.Ended());
    EXPECT_EQ(trace.events,
              (std::vector<std::string>{"target@0", "waiter@0", "stop@1", "waiter.after@1", "stopped@1"}));
}

Routine JoinsTwice(Trace& trace, std::string name, RoutineHandle first, RoutineHandle second) {
    co_await first;
    trace.Mark(name + ".first");
    co_await second;
    trace.Mark(name + ".second");
}

// When a ends in frame 1, w1 wakes and at once joins b, which changes its place among waiters
// while a's are still being woken. If that disturbed the walk, w2 or w3 would be skipped or
// delayed; both must still wake in frame 1.
TEST_F(RoutineSchedulerTest, AWokenWaiterThatWaitsAgainLeavesTheOtherWaitersOfTheSameRoutine) {
    h.host->onUpdate = [&] {
        if (h.Frame() != 0) return;
        RoutineHandle a = Start(Frames(trace, "a", 1));
        RoutineHandle b = Start(Frames(trace, "b", 2));
        Start(JoinsTwice(trace, "w1", a, b)); // rejoins while a's waiters are being woken
        Start(Joiner(trace, "w2", a));
        Start(Joiner(trace, "w3", a));
    };
    h.Frames(3);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"a@0", "b@0", "w2@0", "w3@0", "a.end@1", "w1.first@1",
                                                      "w2.after@1", "w3.after@1", "b@1", "b.end@2", "w1.second@2"}));
}

// An end hook is a plain function pointer with a context pointer, so Call casts the context back
// to its own type. The hook holds only that address: the HookCall must outlive the routine it is
// set on.
struct HookCall {
    Trace* trace;
    std::string name;
    static void Call(void* self) {
        auto* call = static_cast<HookCall*>(self);
        call->trace->Mark(call->name);
    }
};

TEST_F(RoutineSchedulerTest, EndHooksRunOnceAtTheEndOrStopBeforeTheWaitersAndWhenEndingQuietly) {
    HookCall ends{&trace, "ends.hook"}, stopped{&trace, "stopped.hook"}, quiet{&trace, "quiet.hook"};
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) {
            RoutineHandle a = Start(Frames(trace, "ends", 1));
            Start(Joiner(trace, "w1", a));
            // Set after w1 has already joined, yet ends.hook is expected before w1.after: the
            // hook's place does not depend on which was registered first.
            EXPECT_TRUE(Engine::RoutineScheduler::SetEndHook(a, {&HookCall::Call, &ends}));
            RoutineHandle b = Start(Frames(trace, "stopped", 5));
            Start(Joiner(trace, "w2", b));
            Engine::RoutineScheduler::SetEndHook(b, {&HookCall::Call, &stopped});
            h.host->StopRoutine(b);
            // The hook and w2 have already run inside the first stop. This second one must add
            // nothing, and the following calls show that an ended or empty handle refuses a hook
            // by returning false.
            h.host->StopRoutine(b);
            EXPECT_FALSE(Engine::RoutineScheduler::SetEndHook(b, {&HookCall::Call, &stopped}));
            EXPECT_FALSE(Engine::RoutineScheduler::SetEndHook(RoutineHandle{}, {&HookCall::Call, &stopped}));
        }
        if (h.Frame() == 2) {
            RoutineHandle c = Start(Frames(trace, "quiet", 5));
            Start(Joiner(trace, "w3", c));
            Engine::RoutineScheduler::SetEndHook(c, {&HookCall::Call, &quiet});
            // Ending quietly still runs the hook but wakes no waiter, so the list closes with
            // quiet.hook@2 and has no w3.after.
            h.runtime.Routines().EndAllQuietly();
        }
    };
    h.Frames(3);
    EXPECT_EQ(trace.events,
              (std::vector<std::string>{"ends@0", "w1@0", "stopped@0", "w2@0", "stopped.hook@0", "w2.after@0",
                                        "ends.end@1", "ends.hook@1", "w1.after@1", "quiet@2", "w3@2", "quiet.hook@2"}));
}

// Takes the handle by reference because the first step runs inside Start, before the caller has
// assigned the result. A copy would be made from the still empty handle, and the stop in the next
// frame would miss the routine.
Routine StopsItself(Trace& trace, const RoutineHandle& self, EngineHarness& h) {
    trace.Mark("first");
    co_await NextFrame{};
    h.host->StopRoutine(self);
    trace.Mark("rest of step");
    co_await NextFrame{};
    trace.Mark("never");
}

TEST_F(RoutineSchedulerTest, ARoutineStoppingItselfFinishesItsStepAndIsNeverResumed) {
    RoutineHandle self;
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) self = Start(StopsItself(trace, self, h));
    };
    h.Frames(4);
    EXPECT_TRUE(self.Ended());
    EXPECT_EQ(trace.events, (std::vector<std::string>{"first@0", "rest of step@1"}));
}

// The child does not run when it is created, only when awaited, so "parent" is marked before the
// child's first mark.
Routine Parent(Trace& trace, Routine child) {
    trace.Mark("parent");
    co_await std::move(child);
    trace.Mark("parent.after");
}

TEST_F(RoutineSchedulerTest, SubRoutineStartsAtOnceAndWakesItsParentWhenItEnds) {
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) Start(Parent(trace, Frames(trace, "child", 1)));
        // This child ends within its first step, so the parent goes on in the same frame; the
        // child in the line above holds its parent until frame 1.
        if (h.Frame() == 2) Start(Parent(trace, Immediate(trace, "quick")));
    };
    h.Frames(3);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"parent@0", "child@0", "child.end@1", "parent.after@1",
                                                      "parent@2", "quick@2", "parent.after@2"}));
}

Routine Throws(Trace& trace) {
    trace.Mark("throws");
    // Suspending first makes the exception come out of the scheduler's resume pass instead of out
    // of the Start call.
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
}

TEST_F(RoutineSchedulerTest, AThrowingRoutineIsLoggedAndEndsAndItsWaitersGoOn) {
    TestSupport::LogCapture log;
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) Start(Joiner(trace, "waiter", Start(Throws(trace))));
    };
    h.Frames(3);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"throws@0", "waiter@0", "waiter.after@1"}));
    EXPECT_EQ(log.Texts(Engine::LogLevel::Exception), (std::vector<std::string>{"routine failed"}));
}

TEST_F(RoutineSchedulerTest, RoutinesEndWithTheirHost) {
    RoutineHandle handle;
    // A second host is needed because the harness's own host has to stay alive to drive the update
    // callback.
    auto& other = h.runtime.ActiveScene().CreateObject("Other").AddComponent<TestSupport::Probe>();
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) handle = other.StartRoutine(Frames(trace, "owned", 10));
        // The expected owned@1 shows that the routine still gets its step in the frame of the
        // Destroy call; it ends before frame 2.
        if (h.Frame() == 1) h.runtime.Destroy(other.GetGameObject());
    };
    h.Frames(4);
    EXPECT_TRUE(handle.Ended());
    EXPECT_EQ(trace.events, (std::vector<std::string>{"owned@0", "owned@1"}));
}

TEST_F(RoutineSchedulerTest, StoppingAParentEndsTheSubRoutineItWaitsFor) {
    RoutineHandle parent;
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) parent = Start(Parent(trace, Parent(trace, Frames(trace, "grandchild", 5))));
        // Stopped in frame 2 before the resume pass, so the grandchild has marked only frames 0
        // and 1. The running count of zero then proves that the inner two routines went with the
        // outermost.
        if (h.Frame() == 2) h.host->StopRoutine(parent);
    };
    h.Frames(5);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"parent@0", "parent@0", "grandchild@0", "grandchild@1"}));
    EXPECT_EQ(h.runtime.Routines().RunningCount(), 0u);
}

// A window-like component whose routines, nested, run on another object's host.
struct Worker : Engine::Component {
    Trace* trace = nullptr;
    std::vector<int> touched; // freed with the component
    Routine Inner() {
        co_await NextFrame{};
        // Runs after a suspension and writes to a member, so resuming once the component is gone
        // would touch freed memory. The test relies on neither routine getting this far.
        touched.push_back(1);
        trace->Mark("inner.after");
    }
    Routine Outer() {
        co_await Inner();
        touched.push_back(2);
        trace->Mark("outer.after");
    }
};

TEST_F(RoutineSchedulerTest, AComponentsOwnRoutinesEndWithItWhereverTheyRun) {
    auto& worker = h.runtime.ActiveScene().CreateObject("Worker").AddComponent<Worker>();
    worker.trace = &trace;
    RoutineHandle handle;
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) {
            handle = Start(worker.Outer()); // hosted by the harness, not by the worker
            h.runtime.Destroy(worker.GetGameObject());
        }
    };
    h.Frames(3);
    EXPECT_TRUE(handle.Ended());
    EXPECT_TRUE(trace.events.empty());
    EXPECT_EQ(h.runtime.Routines().RunningCount(), 0u);
}

} // namespace
