#pragma once

// Heap allocations counted by the benchmark program's replaced malloc family and global operator
// new (AllocCounter.cpp says which of them a build can replace).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

namespace BenchSupport {

std::uint64_t AllocationCount();
std::uint64_t FreeCount();
// False where the sanitizer owns malloc: then only operator new and delete are counted.
bool CountsMalloc();

// Reports allocations and frees per iteration as the counters "allocs" and "frees" over the scope
// of a benchmark loop.
class AllocScope {
public:
    explicit AllocScope(benchmark::State& state)
        : state(state), startAllocations(AllocationCount()), startFrees(FreeCount()) {}
    ~AllocScope() {
        const double iterations = static_cast<double>(state.iterations() ? state.iterations() : 1);
        state.counters["allocs"] =
            benchmark::Counter(static_cast<double>(AllocationCount() - startAllocations) / iterations);
        state.counters["frees"] = benchmark::Counter(static_cast<double>(FreeCount() - startFrees) / iterations);
    }

private:
    benchmark::State& state;
    std::uint64_t startAllocations;
    std::uint64_t startFrees;
};

} // namespace BenchSupport
