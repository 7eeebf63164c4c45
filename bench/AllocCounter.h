#pragma once

// Heap allocations counted by the benchmark program's replaced global operator new.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

namespace BenchSupport {

std::uint64_t AllocationCount();

// Reports allocations per iteration as the counter "allocs" over the scope of a benchmark loop.
class AllocScope {
public:
    explicit AllocScope(benchmark::State& state) : state(state), start(AllocationCount()) {}
    ~AllocScope() {
        const double total = static_cast<double>(AllocationCount() - start);
        state.counters["allocs"] =
            benchmark::Counter(total / static_cast<double>(state.iterations() ? state.iterations() : 1));
    }

private:
    benchmark::State& state;
    std::uint64_t start;
};

} // namespace BenchSupport
