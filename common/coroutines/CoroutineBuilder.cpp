#include "common/coroutines/CoroutineBuilder.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/routines/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace Assets::Common::Scripts::Coroutines {

namespace {
// The action is only called before the first suspension, while the main routine that owns it runs.
Engine::Routine CallThenWaitFrame(const std::function<void()>& action) {
    action();
    co_await Engine::NextFrame{};
}
} // namespace

void CoroutineBuilder::Retain() {
    if (holds++ == 0) keepAlive = shared_from_this();
}

void CoroutineBuilder::Release() {
    if (--holds > 0) return;
    // Last use of this builder: dropping the reference may destroy it.
    std::shared_ptr<CoroutineBuilder> last = std::move(keepAlive);
}

CoroutineBuilder::Hold::Hold(CoroutineBuilder& b) : builder(&b) { b.Retain(); }

CoroutineBuilder::Hold::~Hold() {
    if (builder) builder->Release();
}

CoroutineBuilder::CoroutineBuilder(Key, Engine::Component& hostComponent) : host(&hostComponent) {}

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

ICoroutineBuilder& CoroutineBuilder::Run() { return RunChain({}); }

ICoroutineBuilder& CoroutineBuilder::Run(std::function<void()> action) {
    return RunChain({FinalStep::Kind::Action, {}, std::move(action)});
}

ICoroutineBuilder& CoroutineBuilder::Run(RoutineFactory finalRoutine) {
    return RunChain({FinalStep::Kind::Routine, std::move(finalRoutine), {}});
}

ICoroutineBuilder& CoroutineBuilder::RunChain(FinalStep finalStep) {
    // Stopping the old run may destroy the routines that held this builder.
    Hold guard(*this);
    try {
        Stop();
        if (!activeCoroutines.empty() || runningCoroutinesCount > 0)
            throw std::logic_error("Not all coroutines are stopped");
        std::uint64_t run = ++runId;
        Engine::RoutineHandle main =
            host->StartRoutine(StartCoroutinesInternal(Hold(*this), std::move(finalStep), run));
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
    Hold guard(*this);
    ++runId;
    // Stopping wakes waiters, whose code may touch this builder (even Stop it again): walk a copy.
    std::vector<Engine::RoutineHandle> nested;
    std::vector<Engine::RoutineHandle>& toStop = walkingStopping ? nested : stopping;
    const bool outermost = !walkingStopping;
    walkingStopping = true;
    toStop.assign(activeCoroutines.begin(), activeCoroutines.end());
    for (const auto& handle : toStop) host->StopRoutine(handle);
    if (outermost) walkingStopping = false;
    mainCoroutine = {};
    runningCoroutinesCount = 0;
    activeCoroutines.clear();
    return *this;
}

bool CoroutineBuilder::IsOwnBarrier(const Entry& barrier) const {
    // Compares owners without touching the reference counts; keepAlive is set while a run is alive.
    return !barrier.barrierOf.owner_before(keepAlive) && !keepAlive.owner_before(barrier.barrierOf);
}

Engine::Routine CoroutineBuilder::StartCoroutinesInternal(Hold self, FinalStep finalStep, std::uint64_t run) {
    CoroutineBuilder& b = *self;
    for (std::size_t i = 0; i < b.enumerators.size(); ++i) {
        const Entry& entry = b.enumerators[i];
        if (entry.IsBarrier()) {
            // A barrier waits in place until its builder counts no running steps: checked at once,
            // then once a pass.
            std::shared_ptr<CoroutineBuilder> other;
            const CoroutineBuilder* owner = &b;
            if (!b.IsOwnBarrier(entry)) {
                other = entry.barrierOf.lock();
                owner = other.get(); // a barrier whose builder is gone has nothing to wait for
            }
            while (owner != nullptr && owner->runningCoroutinesCount > 0) co_await Engine::NextFrame{};
        } else {
            b.StartCoroutineInternal(entry.step);
            // A step's first call may have stopped or restarted this builder.
            if (b.runId != run) co_return;
        }
    }
    while (b.runningCoroutinesCount > 0) co_await Engine::NextFrame{};
    if (finalStep.kind == FinalStep::Kind::Routine) {
        b.StartCoroutineInternal(finalStep.routine);
        if (b.runId != run) co_return;
    } else if (finalStep.kind == FinalStep::Kind::Action) {
        b.StartCounted(run, CallThenWaitFrame(finalStep.action));
        if (b.runId != run) co_return;
    }
    while (b.runningCoroutinesCount > 0) co_await Engine::NextFrame{};
    b.activeCoroutines.clear();
    b.mainCoroutine = {};
}

void CoroutineBuilder::StartCoroutineInternal(const RoutineFactory& factory) {
    const std::uint64_t run = runId;
    StartCounted(run, factory());
}

void CoroutineBuilder::StartCounted(std::uint64_t run, Engine::Routine routine) {
    Engine::RoutineHandle step = host->StartRoutine(std::move(routine));
    if (runId != run) {
        // The step stopped this run during its first call: it does not belong to any run now.
        host->StopRoutine(step);
        return;
    }
    activeCoroutines.insert(activeCoroutines.begin(), step);
    // Counted from now until it ends or is stopped; a step that ended in its first call never counts.
    if (Engine::RoutineScheduler::SetEndHook(step, {&StepEnded, this})) {
        ++runningCoroutinesCount;
        Retain();
    }
}

void CoroutineBuilder::StepEnded(void* builder) {
    auto* self = static_cast<CoroutineBuilder*>(builder);
    --self->runningCoroutinesCount;
    self->Release();
}

} // namespace Assets::Common::Scripts::Coroutines
