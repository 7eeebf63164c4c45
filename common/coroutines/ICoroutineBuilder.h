#pragma once

#include "engine/routines/Routine.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace Assets::Common::Scripts::Coroutines {

class CoroutineBuilder;

// Makes a fresh routine each time a chain reaches its step.
using RoutineFactory = std::function<Engine::Routine()>;

// A reusable chain of routines run in sequence, in parallel, or both mixed; every timed behaviour
// of the game is one. Add entries only while idle; Run replays the whole chain from the start.
class ICoroutineBuilder {
public:
    // A step (a factory), or a barrier that waits until its builder's counted routines have ended.
    struct Entry {
        RoutineFactory step;
        std::weak_ptr<CoroutineBuilder> barrierOf;
        bool IsBarrier() const { return !step; }
    };

    virtual ~ICoroutineBuilder() = default;

    virtual ICoroutineBuilder& Add(RoutineFactory routineFactory) = 0;
    // Appends copies of the other builder's entries (its barriers stay its own).
    virtual ICoroutineBuilder& Add(ICoroutineBuilder& other) = 0;
    virtual ICoroutineBuilder& InParallel() = 0;
    virtual ICoroutineBuilder& InSequence() = 0;
    virtual ICoroutineBuilder& Run() = 0;
    // Runs the chain, then a step that calls `action` and waits one frame.
    virtual ICoroutineBuilder& Run(std::function<void()> action) = 0;
    // Runs the chain, then the factory's routine as a final step.
    virtual ICoroutineBuilder& Run(RoutineFactory finalRoutine) = 0;
    virtual ICoroutineBuilder& Stop() = 0;
    // The current run's main routine; empty when idle.
    virtual Engine::RoutineHandle GetCoroutine() const = 0;
    virtual std::vector<Entry>& GetActions() = 0;

    // A lambda returning a routine is a final routine; any other callable, a final action.
    template <class F>
    requires std::invocable<F&> ICoroutineBuilder& Run(F&& f) {
        if constexpr (std::is_same_v<std::invoke_result_t<F&>, Engine::Routine>)
            return Run(RoutineFactory(std::forward<F>(f)));
        else return Run(std::function<void()>(std::forward<F>(f)));
    }
};

using BuilderPtr = std::shared_ptr<ICoroutineBuilder>;

} // namespace Assets::Common::Scripts::Coroutines
