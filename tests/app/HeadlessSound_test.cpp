// What a player hears, through the headless runner's trace: each sound effect at its frame, the
// music's ducking under a video, and silence with the sound switched off.

#include "HeadlessRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HeadlessTests::GameRun;
using nlohmann::json;

class HeadlessSound : public HeadlessTests::HeadlessGame {
protected:
    // The sound lines as "frame name" (a duck as "ducked" / "restored").
    static std::vector<std::string> Heard(const GameRun& run) {
        std::vector<std::string> out;
        for (const json& line : run.lines) {
            const std::string frame = std::to_string(line["frame"].get<int>());
            if (line.contains("sound")) out.push_back(frame + " " + line["sound"].get<std::string>());
            if (line.contains("musicDucked")) out.push_back(frame + (line["musicDucked"] ? " ducked" : " restored"));
        }
        return out;
    }
    static int FrameOf(const GameRun& run, const std::string& message) {
        const auto found = run.Messages(message);
        return found.empty() ? -1 : found.front()["frame"].get<int>();
    }
};

TEST_F(HeadlessSound, EachEffectIsHeardAtItsFrameAndTheMusicDucksForTheVideo) {
    // Ann is one ahead: the reward wins her place.
    GameRun run = Play(R"({"frames": 1000, "gameService": {"players": [{"name": "Ann", "score": 1}]},
                      "ads": {"videoSeconds": 2},
                      "input": [{"frame": 400, "tap": "WatchButton"}, {"frame": 800, "tap": "OptionsButton"},
                                {"frame": 860, "key": "back"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    const std::vector<std::string> heard = Heard(run);
    ASSERT_EQ(heard.size(), 8u) << json(heard).dump();
    EXPECT_EQ(heard[0], "400 WatchPress");
    // The video starts once the button has sunk and the screen is covered; the music is down until its end.
    const int reward = FrameOf(run, "AdCountIncreasedMessage");
    const int ducked = std::stoi(heard[1]);
    EXPECT_EQ(heard[1], std::to_string(ducked) + " ducked");
    EXPECT_GT(ducked, 400);
    EXPECT_GE(reward - ducked, 2 * 60 - 1) << "ducked for the video's two seconds";
    EXPECT_EQ(heard[2], std::to_string(reward) + " Reward");
    EXPECT_EQ(heard[3], std::to_string(reward) + " restored");
    EXPECT_EQ(heard[4], std::to_string(FrameOf(run, "PlaceChangedMessage")) + " PlaceWon");
    EXPECT_EQ(std::vector<std::string>(heard.begin() + 5, heard.end()),
              (std::vector<std::string>{"800 Tap", "801 WindowOpen", "863 WindowClose"}));
    EXPECT_EQ(run.End()["music"]["playing"], true);
    EXPECT_EQ(run.End()["music"]["volume"], 1.0);
}

TEST_F(HeadlessSound, WithTheSoundSwitchedOffNoEffectIsHeard) {
    // The tap on Sound Off is silent; so are the window's closing, the press and the reward.
    GameRun run = Play(R"({"frames": 1000, "gameService": {"players": [{"name": "Ann", "score": 1}]},
                      "input": [{"frame": 400, "tap": "OptionsButton"}, {"frame": 460, "tap": "SoundOffButton"},
                                {"frame": 500, "key": "back"}, {"frame": 600, "tap": "WatchButton"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_EQ(run.Messages("AdCountIncreasedMessage").size(), 1u);
    std::vector<std::string> effects;
    for (const std::string& line : Heard(run))
        if (line.find("ucked") == std::string::npos && line.find("restored") == std::string::npos)
            effects.push_back(line);
    EXPECT_EQ(effects, (std::vector<std::string>{"400 Tap", "401 WindowOpen"}));
    EXPECT_EQ(run.End()["IsSoundEnabled"], false);
}

} // namespace
