#include "common/coroutines/CoroutineBuilder.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace Assets::Common::Scripts::Coroutines {

namespace {
Engine::Routine CallThenWaitFrame(std::function<void()> action) {
    action();
    co_await Engine::NextFrame{};
}
} // namespace

CoroutineBuilder::CoroutineBuilder(Engine::Component& hostComponent) : host(&hostComponent) {}

void CoroutineBuilder::AppendEntry(Entry entry) {
    if (!runInParallel && !enumerators.empty()) enumerators.push_back(Entry{{}, weak_from_this()});
    enumerators.push_back(std::move(entry));
}

ICoroutineBuilder& CoroutineBuilder::Add(RoutineFactory routineFactory) {
    AppendEntry(Entry{std::move(routineFactory), {}});
    return *this;
}

ICoroutineBuilder& CoroutineBuilder::Add(ICoroutineBuilder& other) {
    // Copy first: `other` may be this builder.
    std::vector<Entry> entries = other.GetActions();
    for (Entry& entry : entries) AppendEntry(std::move(entry));
    return *this;
}

ICoroutineBuilder& CoroutineBuilder::InParallel() {
    runInParallel = true;
    return *this;
}

ICoroutineBuilder& CoroutineBuilder::InSequence() {
    runInParallel = false;
    return *this;
}

ICoroutineBuilder& CoroutineBuilder::Run() { return RunChain(std::nullopt); }

ICoroutineBuilder& CoroutineBuilder::Run(std::function<void()> action) {
    return RunChain(RoutineFactory([action = std::move(action)] { return CallThenWaitFrame(action); }));
}

ICoroutineBuilder& CoroutineBuilder::Run(RoutineFactory finalRoutine) { return RunChain(std::move(finalRoutine)); }

ICoroutineBuilder& CoroutineBuilder::RunChain(std::optional<RoutineFactory> finalRoutine) {
    try {
        Stop();
        if (!activeCoroutines.empty() || runningCoroutinesCount > 0)
            throw std::logic_error("Not all coroutines are stopped");
        std::uint64_t run = ++runId;
        Engine::RoutineHandle main =
            host->StartRoutine(StartCoroutinesInternal(shared_from_this(), std::move(finalRoutine), run));
        mainCoroutine = main;
        activeCoroutines.push_back(main);
        std::reverse(activeCoroutines.begin(), activeCoroutines.end());
    } catch (const std::exception& e) {
        Engine::Log::Exception(e.what());
        throw;
    }
    return *this;
}

ICoroutineBuilder& CoroutineBuilder::Stop() {
    if (activeCoroutines.empty()) return *this;
    ++runId;
    // Stopping wakes waiters, whose code may touch this builder: walk a copy.
    std::vector<Engine::RoutineHandle> toStop = activeCoroutines;
    for (const auto& handle : toStop) host->StopRoutine(handle);
    mainCoroutine = {};
    runningCoroutinesCount = 0;
    activeCoroutines.clear();
    return *this;
}

Engine::Routine CoroutineBuilder::StartCoroutinesInternal(std::shared_ptr<CoroutineBuilder> self,
                                                          std::optional<RoutineFactory> finalRoutine,
                                                          std::uint64_t run) {
    for (std::size_t i = 0; i < self->enumerators.size(); ++i) {
        const Entry& entry = self->enumerators[i];
        if (entry.IsBarrier()) {
            co_await WaitForAll(entry.barrierOf.lock());
        } else {
            self->StartCoroutineInternal(entry.step);
            // A step's first call may have stopped or restarted this builder.
            if (self->runId != run) co_return;
        }
    }
    co_await self->WaitForAllCoroutines();
    if (finalRoutine) {
        self->StartCoroutineInternal(*finalRoutine);
        if (self->runId != run) co_return;
    }
    co_await self->WaitForAllCoroutines();
    self->activeCoroutines.clear();
    self->mainCoroutine = {};
}

void CoroutineBuilder::StartCoroutineInternal(const RoutineFactory& factory) {
    std::uint64_t run = runId;
    Engine::RoutineHandle step = host->StartRoutine(factory());
    if (runId != run) {
        // The step stopped this run during its first call: it does not belong to any run now.
        host->StopRoutine(step);
        return;
    }
    activeCoroutines.insert(activeCoroutines.begin(), step);
    host->StartRoutine(WrapWithCoroutineCount(shared_from_this(), step));
}

Engine::Routine CoroutineBuilder::WrapWithCoroutineCount(std::shared_ptr<CoroutineBuilder> self,
                                                         Engine::RoutineHandle step) {
    ++self->runningCoroutinesCount;
    co_await step;
    --self->runningCoroutinesCount;
}

Engine::Routine CoroutineBuilder::WaitForAllCoroutines() { return WaitForAll(shared_from_this()); }

Engine::Routine CoroutineBuilder::WaitForAll(std::shared_ptr<CoroutineBuilder> builder) {
    // A barrier whose builder is gone has nothing to wait for.
    while (builder && builder->runningCoroutinesCount > 0) co_await Engine::NextFrame{};
}

} // namespace Assets::Common::Scripts::Coroutines
