#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "server/LocalGameService.h"
#include "support/TempFolder.h"

namespace {

using GamedTest::LocalGameService;
using GamedTest::PlayHeadless;
using nlohmann::json;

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
