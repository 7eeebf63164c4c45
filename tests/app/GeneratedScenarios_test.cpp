// Hundreds of valid random scenarios through the headless runner, each played twice: whatever a
// player does and whatever the services answer, the game keeps running and keeps its rules.

#include "HeadlessRun.h"
#include "RandomScenario.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

using HeadlessTests::GameRun;
using nlohmann::json;

constexpr int Batches = 32;
constexpr int ScenariosPerBatch = 10;
constexpr std::uint64_t FirstSeed = 7'000'000;

// The frames in which the application is away: from a "pause": true up to the next "pause": false.
std::set<std::int64_t> AwayFrames(const json& scenario) {
    std::set<std::int64_t> away;
    std::int64_t since = -1;
    for (const json& e : scenario["input"]) {
        if (!e.contains("pause")) continue;
        const std::int64_t frame = e["frame"];
        if (e["pause"] == true && since < 0) since = frame;
        if (e["pause"] == false && since >= 0) {
            for (std::int64_t f = since; f < frame; ++f) away.insert(f);
            since = -1;
        }
    }
    if (since >= 0)
        for (std::int64_t f = since; f < scenario["frames"].get<std::int64_t>(); ++f) away.insert(f);
    return away;
}

// The rules every run keeps; returns what broke, or "" when none did.
std::string Broken(const json& scenario, const GameRun& run) {
    if (run.exitCode != 0) return "exit " + std::to_string(run.exitCode) + ": " + run.stderrText;
    if (run.lines.empty() || !run.lines.back().contains("end")) return "no end line";
    const std::set<std::int64_t> away = AwayFrames(scenario);
    std::set<std::int64_t> rewardFrames;
    std::int64_t count = 0, rewards = 0;
    for (const json& line : run.lines) {
        const std::int64_t frame = line.value("frame", std::int64_t{-1});
        if (line.contains("log") && line["log"] == "exception") return "exception line: " + line.dump();
        if (line.contains("sound") && away.count(frame)) return "a sound while away: " + line.dump();
        if (line.contains("log") && line["text"] == "Process rewarded") {
            ++rewards;
            rewardFrames.insert(frame);
            if (away.count(frame)) return "a reward while away: " + line.dump();
        }
        if (line.contains("message") && line["message"] == "AdCountIncreasedMessage") {
            if (line["Count"] != count + 2) return "the count did not rise by 2: " + line.dump();
            if (!rewardFrames.count(frame)) return "the count rose without a reward: " + line.dump();
            count += 2;
        }
    }
    if (count != 2 * rewards) return "rewards " + std::to_string(rewards) + ", count " + std::to_string(count);
    if (!scenario["ads"]["grantReward"].get<bool>() && rewards > 0) return "a reward the ads withheld";
    // Null while no game state was loaded (the sign-in never went through).
    const json& end = run.End()["AdsWatchedCount"];
    if (end.is_null() ? count != 0 : end != count) return "end count " + end.dump();
    return "";
}

class GeneratedScenarios : public HeadlessTests::HeadlessGame, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratedScenarios, KeepTheRulesAndTraceAlikeTwice) {
    for (int i = 0; i < ScenariosPerBatch; ++i) {
        const std::uint64_t seed = FirstSeed + static_cast<std::uint64_t>(GetParam() * ScenariosPerBatch + i);
        const json scenario = HeadlessTests::RandomScenario(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + scenario.dump());
        data = folder.Path() / ("first" + std::to_string(seed));
        const GameRun first = Play(scenario.dump());
        const std::string broken = Broken(scenario, first);
        ASSERT_EQ(broken, "");
        data = folder.Path() / ("second" + std::to_string(seed));
        const GameRun second = Play(scenario.dump());
        ASSERT_EQ(second.exitCode, 0) << second.stderrText;
        ASSERT_TRUE(first.traceText == second.traceText) << "the second run's trace differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Batches, GeneratedScenarios, ::testing::Range(0, Batches));

} // namespace
