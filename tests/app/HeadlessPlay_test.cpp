// What a player meets in a real session, through the headless runner: taps at awkward frames,
// the app sent away early, windows in front of the scene.

#include "HeadlessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(HeadlessPlay, TheSignInWindowHasNoCloseButtonAndItsShadeDoesNotDismissIt) {
    GameRun run = Play(R"({"frames": 200, "gameService": {"signIn": ["fail"]},
                      "input": [{"frame": 61, "touch": [540, 100], "phase": "began"},
                                {"frame": 62, "touch": [540, 100], "phase": "ended"},
                                {"frame": 120, "tap": "CloseButton"}, {"frame": 150, "key": "back"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE(run.Logs("exception").empty()) << run.Logs("exception").front();
    EXPECT_EQ(run.End()["openModals"], json::array({"AuthorizationIsRequired"}));
    const auto warnings = run.Logs("warning");
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Tap target 'CloseButton' is not on screen at frame 120"),
              warnings.end());
}

TEST_F(HeadlessPlay, RetryTappedInTheFirstFrameOfItsWindowRetries) {
    // The window opens in frame 61; frame 62 is the first in which its button can be tapped.
    GameRun run = Play(R"({"frames": 300, "gameService": {"signIn": ["fail", "ok"]},
                      "input": [{"frame": 62, "tap": "RetryButton"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE(run.Logs("exception").empty()) << run.Logs("exception").front();
    EXPECT_EQ(run.Messages("PlayLoadingAnimationMessage").size(), 1u);
    EXPECT_EQ(run.End()["openModals"], json::array());
}

TEST_F(HeadlessPlay, AwayFromTheFirstFramesNoVideoPlaysAndNoMusicStartsUntilTheReturn) {
    // Away at frame 0 (before anything has started) or 1 (before the music exists); a press while away.
    for (const char* away : {"0", "1"}) {
        const std::string input =
            std::string(R"({"frame": )") + away + R"(, "pause": true}, {"frame": 400, "tap": "WatchButton"})";
        GameRun run = Play(R"({"frames": 700, "input": [)" + input + "]}");
        ASSERT_EQ(run.exitCode, 0) << run.stderrText;
        EXPECT_TRUE(run.Messages("AdCountIncreasedMessage").empty()) << "away from frame " << away;
        EXPECT_EQ(run.End()["music"]["playing"], false) << "away from frame " << away;
    }
    GameRun back = Play(R"({"frames": 1000, "input": [{"frame": 0, "pause": true}, {"frame": 400, "tap": "WatchButton"},
                                                   {"frame": 600, "pause": false}]})");
    ASSERT_EQ(back.exitCode, 0) << back.stderrText;
    // The video stood still while away and its reward comes after the rest of it.
    ASSERT_EQ(back.Messages("AdCountIncreasedMessage").size(), 1u);
    EXPECT_GT(back.Messages("AdCountIncreasedMessage")[0]["frame"], 600);
    EXPECT_EQ(back.End()["music"]["playing"], true);
}

TEST_F(HeadlessPlay, SoundSwitchedOnWhileAwayWaitsForTheReturn) {
    const std::string taps = R"({"frame": 400, "tap": "OptionsButton"}, {"frame": 440, "tap": "SoundOffButton"},
                                {"frame": 480, "pause": true}, {"frame": 500, "tap": "SoundOnButton"})";
    GameRun away = Play(R"({"frames": 700, "input": [)" + taps + "]}");
    ASSERT_EQ(away.exitCode, 0) << away.stderrText;
    EXPECT_EQ(away.End()["IsSoundEnabled"], true);
    EXPECT_EQ(away.End()["music"]["playing"], false);
    GameRun back = Play(R"({"frames": 800, "input": [)" + taps + R"(, {"frame": 600, "pause": false}]})");
    ASSERT_EQ(back.exitCode, 0) << back.stderrText;
    EXPECT_EQ(back.End()["music"]["playing"], true);
}

TEST_F(HeadlessPlay, TouchesOnAWindowOverTheWatchButtonNeverReachIt) {
    // The settings window's panel covers the button's top (y 600), its shade the bottom (y 460).
    struct Case {
        const char* where;
        int y;
        json openAfter;
    };
    const Case cases[] = {{"panel", 600, json::array({"Settings"})}, {"shade", 460, json::array()}};
    for (const Case& c : cases) {
        const std::string y = std::to_string(c.y);
        GameRun run = Play(R"({"frames": 700, "input": [{"frame": 400, "tap": "OptionsButton"},
                          {"frame": 440, "touch": [540, )" +
                           y + R"(], "phase": "began"},
                          {"frame": 441, "touch": [540, )" +
                           y + R"(], "phase": "ended"}]})");
        ASSERT_EQ(run.exitCode, 0) << run.stderrText;
        EXPECT_TRUE(run.Messages("AdCountIncreasedMessage").empty()) << c.where;
        EXPECT_EQ(run.End()["openModals"], c.openAfter) << c.where;
    }
    // Without the window the same touch presses the button.
    GameRun bare = Play(R"({"frames": 700, "input": [{"frame": 440, "touch": [540, 460], "phase": "began"},
                                                  {"frame": 441, "touch": [540, 460], "phase": "ended"}]})");
    EXPECT_EQ(bare.Messages("AdCountIncreasedMessage").size(), 1u);
}

TEST_F(HeadlessPlay, TheTraceIsTheSameByteForByteAndStampsSavesWithTheScenariosClock) {
    // A reward, then the cloud write of the next 15-second tick, whose saved game is logged.
    const std::string scenario = R"({"frames": 1000, "input": [{"frame": 400, "tap": "WatchButton"}]})";
    data = folder.Path() / "first";
    GameRun first = Play(scenario);
    data = folder.Path() / "second";
    GameRun second = Play(scenario);
    ASSERT_EQ(first.exitCode, 0) << first.stderrText;
    EXPECT_TRUE(first.traceText == second.traceText);
    EXPECT_NE(first.traceText.find("modified=2026-01-01T00:00:16Z"), std::string::npos);
}

} // namespace
