#include "engine/routines/RoutineScheduler.h"

#include "engine/core/Log.h"

#include <exception>
#include <string>

namespace Engine {

namespace {
// Game time is summed from float deltas; a wait that is due up to this much later still counts as due.
constexpr double kTimeTolerance = 1e-6;
} // namespace

bool RoutineHandle::Ended() const { return scheduler == nullptr || scheduler->IsEnded(*this); }

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Exception(e.what());
    } catch (...) {
        Log::Exception("unknown error in a routine");
    }
}

bool Routine::promise_type::FrameAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    return p.scheduler->SuspendForFrame(p.slot, p.generation, -1.0);
}

bool Routine::promise_type::TimeAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    return p.scheduler->SuspendForFrame(p.slot, p.generation, p.scheduler->currentTime + seconds);
}

bool Routine::promise_type::JoinAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (target.Empty()) return p.scheduler->SuspendForFrame(p.slot, p.generation, -1.0);
    return p.scheduler->SuspendOn(p.slot, target);
}

bool Routine::promise_type::SubRoutineAwaiter::await_suspend(std::coroutine_handle<promise_type> h) {
    return h.promise().scheduler->SuspendOnChild(h.promise().slot, *child);
}

RoutineScheduler::~RoutineScheduler() { EndAllQuietly(); }

void RoutineScheduler::EndAllQuietly() {
    shuttingDown = true;
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
        if (slots[i].live) End(i);
    }
    queue.clear();
    shuttingDown = false;
}

bool RoutineScheduler::IsEnded(RoutineHandle handle) const { return !IsCurrent(handle.slot, handle.generation); }

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner) {
    if (!routine.Valid()) return {};
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
        links.emplace_back();
    }
    Slot& slot = At(index);
    slot.frame = routine.Release();
    slot.frame.promise().scheduler = this;
    slot.frame.promise().slot = index;
    slot.frame.promise().generation = slot.generation;
    slot.live = true;
    slot.zombie = false;
    links[index].owner = owner;
    links[index].bound = slot.frame.promise().boundTo;
    links[index].childSlot = kNoWaiter;
    ++running;
    RoutineHandle handle(this, index, slot.generation);
    Resume(index);
    return handle;
}

void RoutineScheduler::Resume(std::uint32_t index) {
    {
        Slot& slot = At(index);
        slot.executing = true;
        slot.frame.resume();
    }
    // The slot vector may have grown while the routine ran; look the slot up again.
    Slot& slot = At(index);
    slot.executing = false;
    if (slot.zombie) {
        // Stopped while on the stack: its waiters were already woken by Stop.
        --zombies;
        Free(index);
    } else if (slot.frame.done()) {
        End(index);
    }
}

void RoutineScheduler::End(std::uint32_t index) {
    Slot& slot = At(index);
    slot.live = false;
    ++slot.generation;
    --running;
    const std::uint32_t waiters = std::exchange(links[index].firstWaiter, kNoWaiter);
    links[index].lastWaiter = kNoWaiter;
    const EndHook hook = std::exchange(links[index].endHook, {});
    const std::uint32_t child = std::exchange(links[index].childSlot, kNoWaiter);
    const std::uint32_t childGeneration = links[index].childGeneration;
    if (slot.executing) {
        slot.zombie = true;
        ++zombies;
    } else {
        Free(index);
    }
    // The sub-routine goes with its parent; waking its waiters finds the parent ended.
    if (child != kNoWaiter && IsCurrent(child, childGeneration)) End(child);
    // These may run arbitrary code, which may start or stop routines and reuse this slot.
    if (hook.call) hook.call(hook.context);
    WakeWaiters(waiters);
}

void RoutineScheduler::Free(std::uint32_t index) {
    Slot& slot = At(index);
    Frame frame = std::exchange(slot.frame, {});
    slot.zombie = false;
    links[index].owner = nullptr;
    links[index].bound = nullptr;
    freeSlots.push_back(index);
    // Destroying the frame runs destructors of its locals (captured owners, builders).
    if (frame) frame.destroy();
}

void RoutineScheduler::AddWaiter(std::uint32_t target, std::uint32_t slot, std::uint32_t generation) {
    std::uint32_t link;
    if (freeWaiterLinks != kNoWaiter) {
        link = freeWaiterLinks;
        freeWaiterLinks = waiterLinks[link].next;
        waiterLinks[link] = {slot, generation};
    } else {
        link = static_cast<std::uint32_t>(waiterLinks.size());
        waiterLinks.push_back({slot, generation});
    }
    SlotLinks& l = links[target];
    if (l.lastWaiter == kNoWaiter) l.firstWaiter = link;
    else waiterLinks[l.lastWaiter].next = link;
    l.lastWaiter = link;
}

void RoutineScheduler::WakeWaiters(std::uint32_t first) {
    for (std::uint32_t link = first; link != kNoWaiter;) {
        // Copied out and freed first: the woken routine may add waiters and reuse the link.
        const Waiter w = waiterLinks[link];
        waiterLinks[link].next = freeWaiterLinks;
        freeWaiterLinks = link;
        link = w.next;
        if (!shuttingDown && IsCurrent(w.slot, w.generation) && !At(w.slot).executing) Resume(w.slot);
    }
}

bool RoutineScheduler::SuspendForFrame(std::uint32_t index, std::uint32_t generation, double wakeTime) {
    // The slot is only read when some routine was stopped mid-step: the common path touches the
    // queue and the routine's own frame alone.
    if (zombies > 0 && At(index).zombie) return true; // never resumed again
    queue.push_back({index, generation, currentFrame, wakeTime});
    return true;
}

bool RoutineScheduler::SuspendOn(std::uint32_t index, RoutineHandle target) {
    Slot& slot = At(index);
    if (slot.zombie) return true;
    if (target.scheduler != this || !IsCurrent(target.slot, target.generation)) return false;
    AddWaiter(target.slot, index, slot.generation);
    return true;
}

bool RoutineScheduler::SuspendOnChild(std::uint32_t index, Routine& child) {
    if (At(index).zombie) return true;
    RoutineHandle handle = Start(std::move(child), links[index].owner);
    Slot& slot = At(index);
    if (slot.zombie) return true;
    if (handle.Ended()) return false;
    AddWaiter(handle.slot, index, slot.generation);
    links[index].childSlot = handle.slot;
    links[index].childGeneration = handle.generation;
    return true;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (handle.scheduler != this || !IsCurrent(handle.slot, handle.generation)) return;
    End(handle.slot);
}

bool RoutineScheduler::SetEndHook(RoutineHandle handle, EndHook hook) {
    RoutineScheduler* s = handle.scheduler;
    if (s == nullptr || !s->IsCurrent(handle.slot, handle.generation)) return false;
    s->links[handle.slot].endHook = hook;
    return true;
}

void RoutineScheduler::StopAllOwnedBy(const void* owner) {
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
        if (slots[i].live && (links[i].owner == owner || links[i].bound == owner)) End(i);
    }
}

void RoutineScheduler::Pass(std::uint64_t frameIndex, double now) {
    SetClock(frameIndex, now);
    // Suspensions made during the pass land in the (now empty) queue; entries not yet due are kept
    // aside and go back in front of them, since they suspended earlier.
    passing.swap(queue);
    kept.clear();
    for (std::size_t i = 0; i < passing.size(); ++i) {
        const Queued entry = passing[i];
        if (!IsCurrent(entry.slot, entry.generation)) continue; // stopped meanwhile
        const bool due = entry.frame < frameIndex && (entry.wakeTime < 0 || now + kTimeTolerance >= entry.wakeTime);
        if (due) Resume(entry.slot);
        else kept.push_back(entry);
    }
    passing.clear();
    if (!kept.empty()) queue.insert(queue.begin(), kept.begin(), kept.end());
}

} // namespace Engine
