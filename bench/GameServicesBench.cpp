/*
 * Measures how long the embedded game services take to answer a player-centred page of one row,
 * with the allocations per iteration, on boards of a thousand to a million players. Each board is
 * seeded once per size, outside the timed loop, and shared by later runs of that size. The last
 * answer is checked against a rank known from the seeding.
 */
#include "AllocCounter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "sdk/gameservices/EmbeddedGameServices.h"

namespace {

using namespace Sdk::GameServices;

constexpr const char* Board = "CgkIbenchboardXXXX";

// One seeded board per size, built on first use and kept for the whole run.
struct SeededBoard {
    explicit SeededBoard(std::int64_t players) {
        // The process id keeps runs that go on at the same time out of each other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("brev-bench-" + std::to_string(::getpid()) + "-" + std::to_string(players));
        std::filesystem::remove_all(folder);
        middle = players / 2;
        services = std::make_unique<EmbeddedGameServices>(folder, "P" + std::to_string(middle));
        std::vector<EmbeddedGameServices::SeededScore> scores;
        scores.reserve(static_cast<std::size_t>(players));
        for (std::int64_t i = 0; i < players; ++i) scores.push_back({"P" + std::to_string(i), i});
        // A fixed seed gives the same insertion order on every run, without feeding the board
        // presorted scores.
        std::shuffle(scores.begin(), scores.end(), std::mt19937_64(7));
        services->SeedScores(Board, scores);
        bool signedIn = false;
        services->AuthenticateSilently([&](bool ok) { signedIn = ok; });
        services->Pump();
        // Player i has score i, so for 1000 players P500 has 499 better scores (501 to 999) above
        // it and rank 1000 - 500 = 500.
        expectedRank = static_cast<std::int32_t>(players - middle);
    }
    ~SeededBoard() {
        // The services are closed before their folder is deleted from under them.
        services.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::unique_ptr<EmbeddedGameServices> services;
    std::int64_t middle = 0;
    std::int32_t expectedRank = 0;
};

SeededBoard& BoardOf(std::int64_t players) {
    static std::map<std::int64_t, std::unique_ptr<SeededBoard>> boards;
    auto& board = boards[players];
    if (!board) board = std::make_unique<SeededBoard>(players);
    return *board;
}

void BM_PlayerCentredPage(benchmark::State& state) {
    auto& board = BoardOf(state.range(0));
    auto& services = *board.services;
    std::optional<ScorePage> page;
    // Created after the board, so seeding is not counted as allocations of the loop.
    BenchSupport::AllocScope allocs(state);
    for (auto _ : state) {
        // Clearing the page stops an answer from an earlier iteration from passing the check
        // below.
        page.reset();
        services.LoadScores(Board, LeaderboardStart::PlayerCentered, 1, LeaderboardCollection::Public,
                            LeaderboardTimeSpan::AllTime, [&](const ScorePage& answer) { page = answer; });
        services.Pump();
        benchmark::DoNotOptimize(page);
    }
    if (!page || !page->PlayerScore || page->PlayerScore->Rank != board.expectedRank ||
        page->ApproximateCount != static_cast<std::uint64_t>(state.range(0))) {
        state.SkipWithError("wrong page");
    }
}

} // namespace

BENCHMARK(BM_PlayerCentredPage)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
