#pragma once

#include "engine/routines/Coroutine.h"
#include "engine/routines/RoutineFramePool.h"

#include <cstdint>
#include <utility>

namespace Engine {

class Component;
class RoutineScheduler;
class Routine;

// Refers to one started routine. Empty when default-constructed; a handle of an ended routine
// stays valid and reports Ended(). Cheap to copy.
class RoutineHandle {
public:
    RoutineHandle() = default;

    bool Empty() const { return scheduler == nullptr; }
    // True for an empty handle too: nothing runs behind it.
    bool Ended() const;
    bool Running() const { return !Ended(); }

    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

private:
    friend class RoutineScheduler;
    RoutineHandle(RoutineScheduler* s, std::uint32_t slotIndex, std::uint32_t gen)
        : scheduler(s), slot(slotIndex), generation(gen) {}

    RoutineScheduler* scheduler = nullptr;
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
};

// Suspends until the next frame's routine pass.
struct NextFrame {};

// Suspends for this many seconds of game time (resumed in a later frame's pass, never the same one).
struct WaitForSeconds {
    double seconds = 0;
};

// A frame-stepped routine: a C++20 coroutine whose body suspends with
//   co_await NextFrame{};  co_await WaitForSeconds{t};  co_await handle;  co_await std::move(subRoutine);
// It owns its coroutine frame until a scheduler starts it; it runs once, on one host. The frame's
// memory comes from RoutineFramePool, so starting routines allocates nothing once as many frames of
// a size have been alive at once.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;
        const void* boundTo = nullptr; // the component this routine works on, if any

        promise_type() = default;
        // A member routine of a component (or one whose first parameter is a component) is bound to
        // that component: it ends when the component is destroyed, whichever host runs it. Tested as
        // a conversion, not with is_base_of: a lambda's closure type is incomplete in its own body.
        template <class Self, class... Args>
            requires requires(Self& s) { static_cast<const Component*>(&s); }
        explicit promise_type(Self& self, Args&&...) noexcept
            : boundTo(static_cast<const void*>(static_cast<const Component*>(&self))) {}

        static void* operator new(std::size_t size) { return RoutineFramePool::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { RoutineFramePool::Free(frame, size); }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        // Lazy: the first step runs inside the scheduler's Start.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // The scheduler sees done() after resume returns and frees the frame.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Logged at exception level; the routine ends and its waiters go on.
        void unhandled_exception() noexcept;

        struct FrameAwaiter {
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() const noexcept {}
        };
        struct TimeAwaiter {
            double seconds;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() const noexcept {}
        };
        struct JoinAwaiter {
            RoutineHandle target;
            bool await_ready() const noexcept { return !target.Empty() && target.Ended(); }
            bool await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() const noexcept {}
        };
        struct SubRoutineAwaiter {
            Routine* child;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<promise_type> h);
            void await_resume() const noexcept {}
        };

        FrameAwaiter await_transform(NextFrame) noexcept { return {}; }
        TimeAwaiter await_transform(WaitForSeconds w) noexcept { return {w.seconds}; }
        JoinAwaiter await_transform(RoutineHandle h) noexcept { return {h}; }
        SubRoutineAwaiter await_transform(Routine&& child) noexcept { return {&child}; }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;            // a routine owns its frame and runs once
    Routine& operator=(const Routine&) = delete; // copy would run one frame twice
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle); }

private:
    friend class RoutineScheduler;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle, {}); }

    std::coroutine_handle<promise_type> handle;
};

} // namespace Engine
