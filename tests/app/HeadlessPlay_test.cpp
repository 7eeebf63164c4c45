// What a player meets in a real session, through the headless runner: taps at awkward frames,
// the app sent away early, windows in front of the scene.

#include "HeadlessRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HeadlessTests::GameRun;
using nlohmann::json;

class HeadlessPlay : public HeadlessTests::HeadlessGame {};

TEST_F(HeadlessPlay, ATouchOnTheShadeInTheFrameTheSignInWindowOpensLeavesTheGameRunning) {
    // Sign-in fails at frame 60; the window opens in frame 61, under this touch.
    GameRun run = Play(R"({"frames": 70, "gameService": {"signIn": ["fail"]},
                      "input": [{"frame": 61, "touch": [540, 100], "phase": "began"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE(run.Logs("exception").empty()) << run.Logs("exception").front();
    ASSERT_EQ(run.Messages("ShowModalMessage").size(), 1u);
    EXPECT_EQ(run.Messages("ShowModalMessage")[0]["frame"], 61);
}

} // namespace
