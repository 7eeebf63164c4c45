/*
 * Runs the game program headless, one process per call, against a single local service and checks
 * the figures each run reports at its end. A scenario goes in as a JSON file and a trace comes
 * out, whose last non-empty line carries the result. The three runs build on each other: Ann's
 * score has to be on the service before Bob is ranked below her, and her return reads what the
 * earlier runs left behind.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

#include "server/LocalGameService.h"
#include "support/TempFolder.h"

namespace {

using GamedTest::LocalGameService;
using nlohmann::json;

// The whole game, headless, on its own data folder against the service; returns the trace's end line.
json PlayHeadless(const LocalGameService& service, const std::filesystem::path& folder, const std::string& profile,
                  const std::string& scenario) {
    const auto scenarioFile = folder / (profile + "-scenario.json");
    const auto traceFile = folder / (profile + "-trace.jsonl");
    // The temporary stream closes at the end of this statement, so the scenario is fully written
    // before the game opens it.
    std::ofstream(scenarioFile) << scenario;
    const std::string command = std::string(BREV_GAME_PROGRAM) + " --headless --scenario '" + scenarioFile.string() +
                                "' --data-dir '" + (folder / profile).string() + "' --profile " + profile +
                                " --game-service http://127.0.0.1:" + std::to_string(service.Port()) + " --trace '" +
                                traceFile.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream trace(traceFile);
    std::string line, last;
    while (std::getline(trace, line))
        if (!line.empty()) last = line;
    // With exceptions off, an empty or broken last line parses to a discarded value; the function
    // then returns null and the caller's comparisons fail.
    json end = json::parse(last, nullptr, false);
    return end.is_object() && end.contains("end") ? end["end"] : json();
}

TEST(HeadlessGameOverNetwork, PlayersOnTwoDataFoldersSeeEachOtherOnTheBoard) {
    REQUIRE_SERVICE();
    LocalGameService service;
    TestSupport::TempFolder folder;
    const std::string threeAds = R"({"frames": 1000, "input": [{"frame": 400, "tap": "WatchButton"},
        {"frame": 600, "tap": "WatchButton"}, {"frame": 800, "tap": "WatchButton"}]})";
    const std::string oneAd = R"({"frames": 700, "input": [{"frame": 400, "tap": "WatchButton"}]})";

    json ann = PlayHeadless(service, folder.Path(), "Ann", threeAds);
    EXPECT_EQ(ann["AdsWatchedCount"], 6);
    EXPECT_EQ(ann["PlayerScore"], (json{{"rank", 1}, {"value", 6}}));

    json bob = PlayHeadless(service, folder.Path(), "Bob", oneAd);
    EXPECT_EQ(bob["AdsWatchedCount"], 2);
    EXPECT_EQ(bob["CurrentUsersCount"], 2);
    EXPECT_EQ(bob["PlayerScore"], (json{{"rank", 2}, {"value", 2}}));

    // This scenario taps nothing, so the 6 must come from Ann's first run.
    json annAgain = PlayHeadless(service, folder.Path(), "Ann", R"({"frames": 420})");
    EXPECT_EQ(annAgain["AdsWatchedCount"], 6);
    EXPECT_EQ(annAgain["CurrentUsersCount"], 2);
    EXPECT_EQ(annAgain["PlayerScore"]["rank"], 1);
}

} // namespace
