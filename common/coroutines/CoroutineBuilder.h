#pragma once

#include "common/coroutines/ICoroutineBuilder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Engine {
class Component;
}

namespace Assets::Common::Scripts::Coroutines {

class CoroutineFactory;

// Runs its entries as routines on one host: a main routine walks the list, starting steps as
// counted routines and waiting at each barrier until the count of running steps is 0.
// Ownership: a builder is always owned by shared pointers (only CoroutineFactory makes one), since
// barriers name their builder weakly. While any routine of it is alive (a main routine or a counted
// step) the builder also holds itself, so a chain runs to its end after its last holder lets go; the
// end of the last such routine may destroy the builder.
class CoroutineBuilder final : public ICoroutineBuilder, public std::enable_shared_from_this<CoroutineBuilder> {
    // Only the factory can name it: a builder outside a shared pointer would have empty barriers.
    struct Key {
        explicit Key() = default;
    };
    friend class CoroutineFactory;

public:
    CoroutineBuilder(Key, Engine::Component& host);
    CoroutineBuilder(const CoroutineBuilder&) = delete;            // barriers and routines name this very builder
    CoroutineBuilder& operator=(const CoroutineBuilder&) = delete; // copy entries with Add(other) instead

    using ICoroutineBuilder::Run;
    ICoroutineBuilder& Add(RoutineFactory routineFactory) override;
    ICoroutineBuilder& Add(ICoroutineBuilder& other) override;
    ICoroutineBuilder& InParallel() override;
    ICoroutineBuilder& InSequence() override;
    ICoroutineBuilder& Run() override;
    ICoroutineBuilder& Run(std::function<void()> action) override;
    ICoroutineBuilder& Run(RoutineFactory finalRoutine) override;
    ICoroutineBuilder& Stop() override;
    Engine::RoutineHandle GetCoroutine() const override { return mainCoroutine; }
    std::vector<Entry>& GetActions() override { return enumerators; }

    int RunningCount() const { return runningCoroutinesCount; }

private:
    // Keeps the builder alive while it exists; a routine takes one by value, so its frame holds it.
    class Hold {
    public:
        explicit Hold(CoroutineBuilder& builder);
        Hold(Hold&& other) noexcept : builder(std::exchange(other.builder, nullptr)) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();
        CoroutineBuilder* operator->() const { return builder; }
        CoroutineBuilder& operator*() const { return *builder; }

    private:
        CoroutineBuilder* builder;
    };
    // What runs after the chain.
    struct FinalStep {
        enum class Kind { None, Routine, Action } kind = Kind::None;
        RoutineFactory routine;
        std::function<void()> action;
    };

    ICoroutineBuilder& RunChain(FinalStep finalStep);
    void AppendEntry(Entry entry);
    bool IsOwnBarrier(const Entry& barrier) const;
    static Engine::Routine StartCoroutinesInternal(Hold self, FinalStep finalStep, std::uint64_t run);
    void StartCoroutineInternal(const RoutineFactory& factory);
    void StartCounted(std::uint64_t run, Engine::Routine step);
    // A counted step's end hook: the count drops at the moment its waiters would be stepped.
    static void StepEnded(void* builder);
    void Retain();
    void Release();

    std::vector<Entry> enumerators;
    std::vector<Engine::RoutineHandle> activeCoroutines;
    Engine::Component* host;
    bool runInParallel = false;
    std::int32_t runningCoroutinesCount = 0;
    Engine::RoutineHandle mainCoroutine;
    // Changes at every Run and effective Stop, so a main routine stopped mid-step stops walking.
    std::uint64_t runId = 0;
    // Live Holds and counted steps, and the self-reference they keep while there is one.
    std::uint32_t holds = 0;
    std::shared_ptr<CoroutineBuilder> keepAlive;
    // Reused by Stop; a Stop nested inside another's walk uses its own copy.
    std::vector<Engine::RoutineHandle> stopping;
    bool walkingStopping = false;
};

} // namespace Assets::Common::Scripts::Coroutines
