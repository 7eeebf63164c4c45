#pragma once

// The part of Google Benchmark's interface that the benchmarks compiled to WebAssembly use, for
// the browser toolchain: Debian ships that library only as a native build, and no source of it
// can be had here. Same loop, same counters, same report shape; repetitions by --reps=N.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

struct Counter {
    Counter(double v = 0) : value(v) {}
    double value;
};

template <class T>
inline void DoNotOptimize(T&& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

class State {
public:
    explicit State(std::int64_t maxIterations) : max(maxIterations) {}

    struct Iterator {
        State* state;
        std::int64_t left;
        bool operator!=(const Iterator&) const {
            if (left > 0) return true;
            state->Finish();
            return false;
        }
        void operator++() { --left; }
        // The loop variable is never read: its type says so, as the real library's does.
        struct __attribute__((unused)) Value {};
        Value operator*() const { return {}; }
    };
    Iterator begin() {
        started = std::chrono::steady_clock::now();
        return {this, skipped ? 0 : max};
    }
    Iterator end() { return {this, 0}; }

    std::int64_t iterations() const { return done; }
    void SkipWithError(const char* message) {
        skipped = true;
        error = message;
    }

    std::map<std::string, Counter> counters;
    bool skipped = false;
    std::string error;
    double seconds = 0;

private:
    void Finish() {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        done = max;
    }
    std::int64_t max;
    std::int64_t done = 0;
    std::chrono::steady_clock::time_point started;
};

namespace internal {

class Benchmark {
public:
    Benchmark(std::string n, std::function<void(State&)> f) : name(std::move(n)), function(std::move(f)) {}
    Benchmark* Unit(TimeUnit u) {
        unit = u;
        return this;
    }
    Benchmark* Iterations(std::int64_t n) {
        fixedIterations = n;
        return this;
    }

    std::string name;
    std::function<void(State&)> function;
    TimeUnit unit = kNanosecond;
    std::int64_t fixedIterations = 0;
};

Benchmark* Register(Benchmark* benchmark);
int RunAll(int argc, char** argv);

} // namespace internal
} // namespace benchmark

#define BENCHMARK_CONCAT2(a, b) a##b
#define BENCHMARK_CONCAT(a, b) BENCHMARK_CONCAT2(a, b)
#define BENCHMARK(fn)                                                                                                  \
    static ::benchmark::internal::Benchmark* BENCHMARK_CONCAT(benchmark_registration_, __LINE__) =                     \
        ::benchmark::internal::Register(new ::benchmark::internal::Benchmark(#fn, fn))
#define BENCHMARK_MAIN()                                                                                               \
    int main(int argc, char** argv) { return ::benchmark::internal::RunAll(argc, argv); }
