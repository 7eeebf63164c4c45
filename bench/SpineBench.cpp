/*
 * Times the message hub and the routine scheduler and counts allocations while they run. Each
 * benchmark builds its objects first, then opens an AllocScope just around or before the timed
 * loop, so the setup stays out of the count. The routine benchmarks share a RoutineBench, whose
 * host object starts the routines, and drive it either through the scheduler's Pass or through
 * whole runtime frames.
 */
#include "AllocCounter.h"

#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/core/MessagingHub.h"
#include "common/core/MessagingSubscriber.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/routines/RoutineScheduler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Assets::Common::Scripts::Messaging;
using namespace Assets::Common::Scripts::Coroutines;
using namespace Assets::Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

struct BenchMessage : HubMessage<BenchMessage> {
    static constexpr std::string_view ClassName = "BenchMessage";
    int value = 1;
};

class Sink : public MessagingSubscriber {
public:
    explicit Sink(MessagingHub& hub) : MessagingSubscriber(hub, {"BenchMessage"}) {}
    // The unchecked cast relies on the constructor subscribing to BenchMessage's name alone.
    // Another name in that list would need a test of the message's class here.
    void Notify(const IHubMessage& message) override { sum += static_cast<const BenchMessage&>(message).value; }
    long sum = 0;
};

void BM_HubSend(benchmark::State& state) {
    MessagingHub hub;
    std::vector<std::unique_ptr<Sink>> sinks;
    for (int i = 0; i < state.range(0); ++i) sinks.push_back(std::make_unique<Sink>(hub));
    BenchMessage message;
    // One send before the count begins, so whatever the hub sets up on a first send is not charged
    // to the loop.
    hub.Send(message);
    {
        BenchSupport::AllocScope allocs(state);
        for (auto _ : state) {
            hub.Send(message);
            benchmark::ClobberMemory();
        }
    }
}
// Zero subscribers gives the cost of the send itself, the base for the other three.
BENCHMARK(BM_HubSend)->Arg(0)->Arg(1)->Arg(4)->Arg(16);

struct BenchHost : Engine::Component {};

// A runtime with one host object, for routine benchmarks.
struct RoutineBench {
    RoutineBench() : platform(1.0f / 60.0f), runtime(platform) {
        runtime.RegisterScene(0, "Bench", [](Engine::Scene&) {});
        runtime.LoadScene(0);
        host = &runtime.ActiveScene().CreateObject("Host").AddComponent<BenchHost>();
    }
    // Declared before the runtime, which is constructed from it: members are built in this order
    // and destroyed in reverse.
    Engine::NullPlatform platform;
    Engine::Runtime runtime;
    Engine::Component* host;
};

// Never finishes, so the number of live routines stays constant however many passes are timed. The
// counter is held by reference and must outlive the last resume.
Engine::Routine Forever(long& counter) {
    for (;;) {
        ++counter;
        co_await Engine::NextFrame{};
    }
}

void BM_RoutineResume(benchmark::State& state) {
    RoutineBench b;
    long counter = 0;
    const auto n = state.range(0);
    for (long i = 0; i < n; ++i) b.host->StartRoutine(Forever(counter));
    std::uint64_t frame = 1;
    // The first pass runs uncounted. The frame number rises with every pass, here and in the loop.
    b.runtime.Routines().Pass(frame++, 0.0);
    {
        BenchSupport::AllocScope allocs(state);
        for (auto _ : state) b.runtime.Routines().Pass(frame++, 0.0);
    }
    // An item is one routine in one pass: 10 iterations over 1000 routines report 10000 items.
    state.SetItemsProcessed(state.iterations() * n);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_RoutineResume)->Arg(1)->Arg(100)->Arg(1000);

void BM_ChainRun(benchmark::State& state) {
    RoutineBench b;
    CoroutineFactory factory(*b.host);
    BuilderPtr chain = factory.Create();
    float sink = 0;
    // At 60 frames a second the change of 0.05 s takes about three frames and the wait of 0.02 s
    // about two.
    ChangeValue(
        *chain, 0.0f, 1.0f, [&sink](float v) { sink = v; }, 0.05f);
    AddAction(*chain, [&sink] { sink += 1; });
    Wait(*chain, 0.02f);
    AddAction(*chain, [&sink] { sink += 1; });
    BenchSupport::AllocScope allocs(state);
    for (auto _ : state) {
        chain->Run();
        // Frames run until the chain has emptied its coroutine. The limit of 64 keeps a chain that
        // never ends from hanging the benchmark.
        for (int frame = 0; frame < 64 && !chain->GetCoroutine().Empty(); ++frame) b.runtime.Frame();
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ChainRun);

void BM_ValueChangesFrame(benchmark::State& state) {
    RoutineBench b;
    CoroutineFactory factory(*b.host);
    // Sized once, before the setters below capture references to its elements; growing it later
    // would leave them dangling.
    std::vector<float> values(static_cast<std::size_t>(state.range(0)));
    BuilderPtr chain = factory.Create();
    chain->InParallel();
    // A duration of 1e9 seconds keeps all the changes unfinished, so every timed frame does the
    // same work.
    for (auto& v : values)
        ChangeValue(
            *chain, 0.0f, 1.0f, [&v](float x) { v = x; }, 1e9f);
    chain->Run();
    b.runtime.Frame();
    {
        BenchSupport::AllocScope allocs(state);
        for (auto _ : state) b.runtime.Frame();
    }
    benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_ValueChangesFrame)->Arg(1000);

} // namespace
