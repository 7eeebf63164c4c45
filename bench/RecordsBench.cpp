#include "AllocCounter.h"

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/messages/SaveMessage.h"
#include "common/services/GpgCloudSaveSystem.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Runtime.h"
#include "engine/core/WorkerPool.h"
#include "game/models/GameRecords.h"
#include "game/models/GameState.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using Assets::Common::Scripts::Models::DateTimeOffset;
using Assets::Common::Scripts::Serialization::RecordFormat;
using Assets::Scripts::Models::GameRecords;
using Assets::Scripts::Models::States::GameState;

// What a player's state holds after some play: a count, a board size, a save date.
GameState TypicalState() {
    GameState state;
    state.LastSaveDate = DateTimeOffset(638396640000000000, 0);
    state.RoomState.AdsWatchedCount = 1234;
    state.RoomState.CurrentUsersCount = 56789;
    return state;
}

// Writes the typical state with `write` into one buffer, again and again.
template <class Write>
void EncodeTypicalState(benchmark::State& state, Write write) {
    const GameState record = TypicalState();
    std::vector<std::uint8_t> bytes;
    write(record, bytes);
    BenchSupport::AllocScope allocs(state);
    for (auto _ : state) {
        write(record, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Reads the typical state's bytes with `read`, again and again.
template <class Read>
void DecodeTypicalState(benchmark::State& state, Read read) {
    std::vector<std::uint8_t> bytes;
    RecordFormat<GameState>::Write(TypicalState(), bytes);
    BenchSupport::AllocScope allocs(state);
    for (auto _ : state) {
        auto record = read(bytes);
        benchmark::DoNotOptimize(record.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_GameStateEncode(benchmark::State& state) {
    EncodeTypicalState(state,
                       [](const GameState& record, auto& bytes) { RecordFormat<GameState>::Write(record, bytes); });
}
BENCHMARK(BM_GameStateEncode);

void BM_GameStateDecode(benchmark::State& state) {
    DecodeTypicalState(state, [](const auto& bytes) { return RecordFormat<GameState>::Read(bytes); });
}
BENCHMARK(BM_GameStateDecode);

// The full writer and reader, which every other form of a stored state goes through.
void BM_GameStateEncodeFullWriter(benchmark::State& state) {
    EncodeTypicalState(state, [](const GameState& record, auto& bytes) { GameRecords::Write(record, bytes); });
}
BENCHMARK(BM_GameStateEncodeFullWriter);

void BM_GameStateDecodeFullReader(benchmark::State& state) {
    DecodeTypicalState(state, [](const auto& bytes) { return GameRecords::ReadGameState(bytes); });
}
BENCHMARK(BM_GameStateDecodeFullReader);

// One SaveMessage through the hub to the save system, as the frame thread pays for it: the date
// stamp, the snapshot and the hand-over to the worker. The writes land in a temporary folder.
void BM_SaveMessageMainThread(benchmark::State& state) {
    namespace Systems = Assets::Common::Scripts::Systems;
    const auto folder = std::filesystem::temp_directory_path() / ("brev-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        Engine::NullPlatform platform(1.0f / 60.0f, folder);
        Engine::Runtime runtime(platform);
        Systems::DiContainer::Clear();
        Systems::DiContainer::RegisterInstance<Assets::Common::Scripts::Models::BaseGameState>(
            std::make_shared<GameState>(TypicalState()));
        Assets::Common::Scripts::Messaging::MessagingHub hub;
        using SaveSystem = Systems::GpgCloudSaveSystem<GameState>;
        SaveSystem saveSystem(hub, std::string(SaveSystem::LocalFileName));
        const Assets::Common::Scripts::Messaging::SaveMessage message;
        {
            BenchSupport::AllocScope allocs(state);
            for (auto _ : state) hub.Send(message);
        }
        Engine::WorkerPool::Shared().WaitIdle();
        Systems::DiContainer::Clear();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveMessageMainThread);

} // namespace
