/*
 * Runs the registered benchmarks one after another and prints a report line per repetition. The
 * static initialisers made by BENCHMARK fill the table through Register, and RunAll then walks it
 * in registration order. RunOnce chooses the iteration count and gives each attempt a fresh State,
 * whose own loop does the timing.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace benchmark::internal {

namespace {

// A local static, built on first use, so the table exists whichever source file's static
// initialisers register first.
std::vector<std::unique_ptr<Benchmark>>& Registered() {
    static std::vector<std::unique_ptr<Benchmark>> all;
    return all;
}

struct Unit {
    const char* name;
    double perSecond;
};

Unit UnitOf(TimeUnit unit) {
    switch (unit) {
    case kMicrosecond: return {"us", 1e6};
    case kMillisecond: return {"ms", 1e3};
    case kSecond: return {"s", 1};
    default: return {"ns", 1e9};
    }
}

// Grows the iteration count until one run takes at least half a second, as the library does.
State RunOnce(const Benchmark& benchmark) {
    std::int64_t iterations = benchmark.fixedIterations ? benchmark.fixedIterations : 1;
    for (;;) {
        State state(iterations);
        benchmark.function(state);
        if (state.skipped || benchmark.fixedIterations || state.seconds >= 0.5 || iterations >= 1'000'000'000)
            return state;
        // A 1 ms body runs 1, 10, then 100 times under the cap of ten; at 0.1 s the factor is
        // about 7, and some 700 iterations pass the half second. The + 1 guarantees growth: one
        // iteration of 0.49 s times 1.43 would truncate back to 1.
        const double factor = state.seconds > 0 ? std::min(10.0, 0.7 / state.seconds) : 10.0;
        iterations = std::max<std::int64_t>(iterations + 1, static_cast<std::int64_t>(iterations * factor));
    }
}

} // namespace

Benchmark* Register(Benchmark* benchmark) {
    // The table takes ownership; the returned pointer only serves further chained settings.
    Registered().emplace_back(benchmark);
    return benchmark;
}

int RunAll(int argc, char** argv) {
    int repetitions = 1;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--reps=", 7) == 0) repetitions = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0)
            repetitions = std::max(1, std::atoi(argv[i] + 24));
        else if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = argv[i] + 19;
    }
    for (const auto& benchmark : Registered()) {
        const std::string& name = benchmark->name;
        // A plain case-sensitive substring test, not a pattern.
        if (!filter.empty() && name.find(filter) == std::string::npos) continue;
        for (int r = 0; r < repetitions; ++r) {
            State state = RunOnce(*benchmark);
            if (state.skipped) {
                std::printf("%-30s ERROR: %s\n", name.c_str(), state.error.c_str());
                continue;
            }
            const Unit unit = UnitOf(benchmark->unit);
            const double perIteration = state.seconds * unit.perSecond / static_cast<double>(state.iterations());
            std::printf("%-30s %12.1f %s %12lld", name.c_str(), perIteration, unit.name,
                        static_cast<long long>(state.iterations()));
            for (const auto& [counter, value] : state.counters) std::printf(" %s=%g", counter.c_str(), value.value);
            std::printf("\n");
        }
    }
    return 0;
}

} // namespace benchmark::internal
