#pragma once

#include "common/coroutines/ICoroutineBuilder.h"

#include <cstdint>
#include <optional>

namespace Engine {
class Component;
}

namespace Assets::Common::Scripts::Coroutines {

// Runs its entries as routines on one host: a main routine walks the list, starting steps as
// counted routines and waiting at each barrier until the count of running steps is 0.
class CoroutineBuilder final : public ICoroutineBuilder, public std::enable_shared_from_this<CoroutineBuilder> {
public:
    explicit CoroutineBuilder(Engine::Component& host);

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

    // Ends once the counted routines of the current run are 0 or fewer; checks at start, then once a pass.
    Engine::Routine WaitForAllCoroutines();
    int RunningCount() const { return runningCoroutinesCount; }

private:
    ICoroutineBuilder& RunChain(std::optional<RoutineFactory> finalRoutine);
    void AppendEntry(Entry entry);
    static Engine::Routine StartCoroutinesInternal(std::shared_ptr<CoroutineBuilder> self,
                                                   std::optional<RoutineFactory> finalRoutine,
                                                   std::uint64_t run);
    void StartCoroutineInternal(const RoutineFactory& factory);
    static Engine::Routine WrapWithCoroutineCount(std::shared_ptr<CoroutineBuilder> self,
                                                  Engine::RoutineHandle step);
    static Engine::Routine WaitForAll(std::shared_ptr<CoroutineBuilder> builder);

    std::vector<Entry> enumerators;
    std::vector<Engine::RoutineHandle> activeCoroutines;
    Engine::Component* host;
    bool runInParallel = false;
    std::int32_t runningCoroutinesCount = 0;
    Engine::RoutineHandle mainCoroutine;
    // Changes at every Run and effective Stop, so a main routine stopped mid-step stops walking.
    std::uint64_t runId = 0;
};

} // namespace Assets::Common::Scripts::Coroutines
