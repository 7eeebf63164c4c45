#pragma once

#include "engine/routines/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

// Steps frame-stepped routines. The rules every caller may rely on:
// 1. Start runs the routine's first step at once and returns its handle, even if it already ended.
// 2. Pass (once per frame, after the per-frame handlers) steps every routine waiting for the next
//    frame and every timed routine whose time has come, in the order they suspended. A routine that
//    suspends in frame F (even for 0 s) is stepped at the earliest in frame F+1's pass.
// 3. A routine waiting for another routine (or a sub-routine) is stepped at once when that one ends;
//    if it has already ended, the waiter goes on without suspending.
// 4. Stop ends a routine at once; it is never stepped again. Its waiters are stepped inside Stop.
//    Stopping an ended routine does nothing.
// 5. One thread: the frame loop's.
// 6. A routine's end hook (SetEndHook) is called once when it ends or is stopped, right before its
//    waiters are stepped, and also when the scheduler ends everything quietly. Like the destruction
//    of a frame, it may run any destructor.
// 7. A routine started with an owner ends with it (StopAllOwnedBy), and so does a routine bound to
//    that owner (a member routine of a component, Routine::promise_type), wherever it was started.
// 8. Ending a routine ends the sub-routine it waits for, and that one's in turn: a sub-routine is
//    part of its parent and never runs on without it.
class RoutineScheduler {
public:
    // A plain function and its argument, so that setting one allocates nothing.
    struct EndHook {
        void (*call)(void* context) = nullptr;
        void* context = nullptr;
    };

    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    RoutineHandle Start(Routine routine, const void* owner = nullptr);
    void Stop(RoutineHandle handle);
    void StopAllOwnedBy(const void* owner);
    // Ends every routine without stepping any waiter, for shutting down: nothing runs after it.
    void EndAllQuietly();

    // One routine pass of frame `frameIndex` at game time `now`.
    void Pass(std::uint64_t frameIndex, double now);

    // The frame and game time that suspensions are stamped with; the runtime sets them each frame.
    void SetClock(std::uint64_t frameIndex, double now) {
        currentFrame = frameIndex;
        currentTime = now;
    }

    bool IsEnded(RoutineHandle handle) const;
    std::size_t RunningCount() const { return running; }

    // Gives a running routine its end hook, replacing any earlier one. False, and the hook is never
    // called, when the routine has already ended.
    static bool SetEndHook(RoutineHandle handle, EndHook hook);

private:
    using Frame = std::coroutine_handle<Routine::promise_type>;
    friend struct Routine::promise_type;

    static constexpr std::uint32_t kNoWaiter = ~std::uint32_t{0};
    // One routine waiting for another: a link in the awaited slot's list, in the order they began
    // to wait. Links are reused, so joins allocate nothing once warmed up.
    struct Waiter {
        std::uint32_t slot;
        std::uint32_t generation;
        std::uint32_t next = kNoWaiter;
    };
    // What every pass touches, kept small so a thousand slots stay in the first-level cache.
    struct Slot {
        Frame frame;
        std::uint32_t generation = 1;
        bool live = false;      // started and not yet ended
        bool executing = false; // on the call stack now; its frame is freed when it returns
        bool zombie = false;    // ended while executing
    };
    // What only starts, stops and joins touch.
    struct SlotLinks {
        const void* owner = nullptr;
        const void* bound = nullptr; // Routine::promise_type::boundTo
        // The sub-routine this one waits for (stale once that one ends: compared by generation).
        std::uint32_t childSlot = kNoWaiter;
        std::uint32_t childGeneration = 0;
        std::uint32_t firstWaiter = kNoWaiter;
        std::uint32_t lastWaiter = kNoWaiter;
        EndHook endHook;
    };
    struct Queued {
        std::uint32_t slot;
        std::uint32_t generation;
        std::uint64_t frame; // frame in which it suspended
        double wakeTime;     // game time to resume at; negative for "next frame"
    };

    // Slots move when the vector grows: never hold a reference across a call that may start a routine.
    Slot& At(std::uint32_t slot) { return slots[slot]; }
    bool IsCurrent(std::uint32_t slot, std::uint32_t generation) const {
        return slot < slots.size() && slots[slot].live && slots[slot].generation == generation;
    }
    void Resume(std::uint32_t slot);
    void End(std::uint32_t slot);
    void AddWaiter(std::uint32_t target, std::uint32_t slot, std::uint32_t generation);
    // Walks a list detached from its slot; each link is freed before its routine runs.
    void WakeWaiters(std::uint32_t first);
    void Free(std::uint32_t slot);

    // Called from the awaiters of a running routine.
    bool SuspendForFrame(std::uint32_t slot, std::uint32_t generation, double wakeTime);
    bool SuspendOn(std::uint32_t slot, RoutineHandle target);
    bool SuspendOnChild(std::uint32_t slot, Routine& child);

    std::vector<Slot> slots;
    std::vector<SlotLinks> links; // parallel to slots
    std::vector<std::uint32_t> freeSlots;
    std::vector<Waiter> waiterLinks;
    std::uint32_t freeWaiterLinks = kNoWaiter;
    std::vector<Queued> queue;
    std::vector<Queued> passing; // the queue being walked by Pass
    std::vector<Queued> kept;    // walked but not yet due
    std::uint64_t currentFrame = 0;
    double currentTime = 0;
    std::size_t running = 0;
    bool shuttingDown = false;
    std::uint32_t zombies = 0; // routines stopped while on the stack, not yet freed
};

} // namespace Engine
