// The whole game through the headless runner, as a separate process per run, the way tools use it.

#include "HeadlessRun.h"
#include "support/UnreadableFiles.h"

#include "game/models/GameRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using HeadlessTests::GameRun;
using HeadlessTests::HeadlessGame;
using nlohmann::json;

// With no other players given, the newcomer is alone on the board: rank 1, the pillars numbered
// from 1 to 7, and the avatar on the first, pillar 0. At 60 frames a second the run lasts 7
// seconds.
TEST_F(HeadlessGame, ANewPlayerSignsInLoadsAndReachesPlay) {
    GameRun run = Play(R"({"frames": 420})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_FALSE(run.lines.empty());
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list. The same pattern recurs in the tests below.
    EXPECT_TRUE(run.Logs("exception").empty()) << run.Logs("exception").front();
    EXPECT_EQ(run.Messages("PlayLoadingAnimationMessage").size(), 1u);
    EXPECT_EQ(run.Messages("PlayPillarsStartAnimationMessage").size(), 1u);
    EXPECT_EQ(run.Messages("PlayStartUiAnimationMessage").size(), 1u);
    EXPECT_EQ(run.Messages("PlaceChangedMessage").size(), 0u); // the first refresh never announces
    const json& end = run.End();
    EXPECT_EQ(end["AdsWatchedCount"], 0);
    EXPECT_EQ(end["PlayerScore"]["rank"], 1);
    EXPECT_EQ(end["pillars"], json::array({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(end["avatarPillar"], 0);
    EXPECT_EQ(end["openModals"], json::array());
    EXPECT_EQ(end["music"]["playing"], true);
}

// The answers are used up in order: the sign-in fails near frame 60, again near 160 after the
// first tap, and works near 260 after the second.
TEST_F(HeadlessGame, TwoFailedSignInsShowTheWindowTwiceAndTheRetryThatWorksClosesItOnce) {
    // Sign-in at 1 s fails; each retry tap restarts the sequence, which signs in 1 s later.
    GameRun run = Play(R"({"frames": 600, "gameService": {"signIn": ["fail", "fail", "ok"]},
                      "input": [{"frame": 100, "tap": "RetryButton"}, {"frame": 200, "tap": "RetryButton"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE(run.Logs("exception").empty()) << run.Logs("exception").front();
    auto shows = run.Messages("ShowModalMessage");
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0]["Type"], "AuthorizationIsRequired");
    EXPECT_EQ(shows[0]["SuccessAction"], true);
    // Two windows are shown but one close is sent, since the retry that fails again sends none.
    EXPECT_EQ(run.Messages("CloseModalMessage").size(), 1u);
    // Loading starts only after the sign-in that works, so the two failures add no animation of
    // their own.
    EXPECT_EQ(run.Messages("PlayLoadingAnimationMessage").size(), 1u);
    EXPECT_EQ(run.End()["openModals"], json::array());
    EXPECT_EQ(run.End()["avatarPillar"], 0);
}

// Each ad adds 2 and saves once. Against Ann's 40 and Bob's 3, the scores 2, 4 and 6 give the
// places third, second and second, so one change is announced.
TEST_F(HeadlessGame, ThreeWatchedAdsRaiseTheCountToSixAndTheSaveFileHoldsIt) {
    GameRun run = Play(
        R"({"frames": 1000, "gameService": {"players": [{"name": "Ann", "score": 40}, {"name": "Bob", "score": 3}]},
                      "input": [{"frame": 400, "tap": "WatchButton"}, {"frame": 600, "tap": "WatchButton"},
                                {"frame": 800, "tap": "WatchButton"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE(run.Logs("exception").empty()) << run.Logs("exception").front();
    std::vector<std::int64_t> counts;
    for (const auto& m : run.Messages("AdCountIncreasedMessage")) counts.push_back(m["Count"]);
    EXPECT_EQ(counts, (std::vector<std::int64_t>{2, 4, 6}));
    EXPECT_EQ(run.Messages("SaveMessage").size(), 3u);
    // Bob's 3 is passed at 4: third place becomes second.
    auto changes = run.Messages("PlaceChangedMessage");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["OldPlace"], 3);
    EXPECT_EQ(changes[0]["NewPlace"], 2);
    EXPECT_EQ(run.End()["AdsWatchedCount"], 6);
    EXPECT_EQ(run.End()["CurrentUsersCount"], 3);
    EXPECT_EQ(run.End()["avatarPillar"], 1);

    std::ifstream in(data / "save.data", std::ios::binary);
    // The default iterator marks the end of the stream. A file that could not be opened gives no
    // bytes at all.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto state = Assets::Scripts::Models::GameRecords::ReadGameState(bytes);
    // The reader gives null for bytes it cannot take as a state, so this must hold before the next
    // line looks inside.
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->RoomState.AdsWatchedCount, 6);

    // A second run on the same folder is a restart: the count, the board and its players carry over.
    GameRun again = Play(R"({"frames": 420, "gameService": {"players": [{"name": "Ann", "score": 40}]}})");
    ASSERT_EQ(again.exitCode, 0) << again.stderrText;
    EXPECT_EQ(again.End()["AdsWatchedCount"], 6);
    EXPECT_EQ(again.End()["CurrentUsersCount"], 3);
    EXPECT_EQ(again.End()["PlayerScore"]["rank"], 2);
}

TEST_F(HeadlessGame, EachProfileKeepsItsOwnSaveAndTheDefaultOneKeepsSaveData) {
    // Gives -1 when no state can be read, a value no real count has, so a bad file fails the
    // comparison instead of crashing the test.
    auto countIn = [this](const std::string& file) {
        std::ifstream in(data / file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        auto state = Assets::Scripts::Models::GameRecords::ReadGameState(bytes);
        return state ? state->RoomState.AdsWatchedCount : -1;
    };
    GameRun player = Play(R"({"frames": 700, "input": [{"frame": 400, "tap": "WatchButton"}]})");
    ASSERT_EQ(player.exitCode, 0) << player.stderrText;
    ASSERT_EQ(countIn("save.data"), 2);

    // "Ann" in hex names her file; she starts from nothing and publishes only her own count.
    GameRun ann = Play(R"({"frames": 700, "input": [{"frame": 400, "tap": "WatchButton"}]})", "--profile Ann");
    ASSERT_EQ(ann.exitCode, 0) << ann.stderrText;
    EXPECT_EQ(ann.Messages("AdCountIncreasedMessage").at(0)["Count"], 2);
    // Both players have 2, and the default player got there in the earlier run, so Ann comes
    // second.
    EXPECT_EQ(ann.End()["PlayerScore"], (json{{"rank", 2}, {"value", 2}})) << "ties go to who reached 2 first";
    EXPECT_EQ(countIn("save-416e6e.data"), 2);
    // Her run went through the same folder, and the default player's save must come out of it
    // unchanged.
    EXPECT_EQ(countIn("save.data"), 2);

    // Back to the default profile without watching an ad: the count comes from its own save, and
    // the tie with Ann still leaves it first.
    GameRun again = Play(R"({"frames": 420})");
    ASSERT_EQ(again.exitCode, 0) << again.stderrText;
    EXPECT_EQ(again.End()["AdsWatchedCount"], 2);
    EXPECT_EQ(again.End()["PlayerScore"]["rank"], 1);
}

TEST_F(HeadlessGame, AVideoLeftInTheBackgroundWaitsAndItsRewardComesAfterTheRestOfIt) {
    // A one-second video from frame 400; the application is away from frame 420 to frame 560.
    GameRun run = Play(R"({"frames": 800, "ads": {"videoSeconds": 1},
                      "input": [{"frame": 400, "tap": "WatchButton"}, {"frame": 420, "pause": true},
                                {"frame": 560, "pause": false}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    auto rewards = run.Messages("AdCountIncreasedMessage");
    ASSERT_EQ(rewards.size(), 1u);
    // 20 of the video's 60 frames have played by frame 420, so 40 remain and the reward is due
    // near frame 600. The two bounds allow for a few frames either side, yet rule out a reward
    // paid at once on return or after a full replay.
    EXPECT_GT(rewards[0]["frame"].get<int>(), 560 + 30) << "the 40 frames left of the video play after the return";
    EXPECT_LT(rewards[0]["frame"].get<int>(), 560 + 60);
    EXPECT_TRUE(run.End()["music"]["playing"]);

    // A restart, still away at the end: no reward yet, and the music holds.
    GameRun away = Play(R"({"frames": 700, "ads": {"videoSeconds": 1},
                       "input": [{"frame": 400, "tap": "WatchButton"}, {"frame": 420, "pause": true}]})");
    ASSERT_EQ(away.exitCode, 0) << away.stderrText;
    EXPECT_TRUE(away.Messages("AdCountIncreasedMessage").empty());
    EXPECT_FALSE(away.End()["music"]["playing"]);
    EXPECT_EQ(away.End()["AdsWatchedCount"], 2) << "the first run's reward only";
}

// The second tap comes 60 frames after the first, because the button belongs to the window that
// the first one opens.
TEST_F(HeadlessGame, SoundSwitchedOffInTheSettingsWindowStaysOffAfterARestart) {
    GameRun run = Play(R"({"frames": 520, "input": [{"frame": 400, "tap": "OptionsButton"},
                                                 {"frame": 460, "tap": "SoundOffButton"}]})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE(run.Logs("exception").empty()) << run.Logs("exception").front();
    // Nothing in the scenario closes the window, so it is still listed at the end.
    EXPECT_EQ(run.End()["openModals"], json::array({"Settings"}));
    EXPECT_EQ(run.End()["IsSoundEnabled"], false);
    auto sound = run.Messages("SoundSettingsUpdateMessage");
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0]["Enabled"], false);

    // No input this time: the setting can only have come from the folder, and the music must not
    // start even once.
    GameRun again = Play(R"({"frames": 420})");
    ASSERT_EQ(again.exitCode, 0) << again.stderrText;
    EXPECT_EQ(again.End()["IsSoundEnabled"], false);
    EXPECT_EQ(again.End()["music"]["playing"], false);
    EXPECT_EQ(again.End()["avatarPillar"], 0);
}

// Tries each kind of unreadable file in the place of each of the two files. Whichever is hit, the
// game must start with defaults and still count an ad.
TEST_F(HeadlessGame, AnUnreadableSettingsOrSaveFileIsKeptAsideWithOneWarningAndTheGamePlays) {
    int index = 0;
    for (const char* file : {"settings.data", "save.data"}) {
        for (const auto& unreadable : TestSupport::UnreadableFiles) {
            const std::string what = std::string(file) + ", " + unreadable.name;
            // A new folder for each case, so that neither a file kept aside nor a good save from
            // the case before can affect this one.
            data = folder.Path() / ("data" + std::to_string(index++));
            // The game has not run here yet, so the folder must be made first for the bad file to
            // have somewhere to go.
            std::filesystem::create_directories(data);
            unreadable.make(data / file);
            GameRun run = Play(R"({"frames": 700, "input": [{"frame": 400, "tap": "WatchButton"}]})");
            ASSERT_EQ(run.exitCode, 0) << what << run.stderrText;
            EXPECT_TRUE(run.Logs("exception").empty()) << what << ": " << run.Logs("exception").front();
            // Other warnings are allowed; what counts is that this file is mentioned in exactly
            // one, not once per attempt to read it.
            std::vector<std::string> aboutTheFile;
            for (const auto& line : run.Logs("warning"))
                if (line.find(file) != std::string::npos) aboutTheFile.push_back(line);
            ASSERT_EQ(aboutTheFile.size(), 1u) << what;
            EXPECT_NE(aboutTheFile[0].find("cannot be read"), std::string::npos) << aboutTheFile[0];
            // symlink_status looks at the entry itself. A plain exists would follow a symbolic
            // link and report false if its target were missing, even though the link had been kept
            // aside.
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(data / (std::string(file) + ".bad"))))
                << what;
            EXPECT_EQ(run.Messages("PlayStartUiAnimationMessage").size(), 1u) << what;
            // The one ad brings the count from 0 to 2, so nothing was taken over from the
            // unreadable file.
            EXPECT_EQ(run.End()["AdsWatchedCount"], 2) << what;
            EXPECT_EQ(run.End()["IsSoundEnabled"], true) << what;
            EXPECT_EQ(run.End()["avatarPillar"], 0) << what;
        }
    }
}

TEST_F(HeadlessGame, WithTheLocalSaveUnreadableTheCloudCopyCarriesTheCount) {
    // The cloud copy is written at the save system's first 15-second tick after the ad.
    GameRun first = Play(R"({"frames": 1100, "input": [{"frame": 400, "tap": "WatchButton"}]})");
    ASSERT_EQ(first.exitCode, 0) << first.stderrText;
    ASSERT_EQ(first.End()["AdsWatchedCount"], 2);
    // The good save has to go first, since the unreadable one is made at the same path. The first
    // kind in the list is a directory, as the last check shows.
    std::filesystem::remove(data / "save.data");
    TestSupport::UnreadableFiles[0].make(data / "save.data");

    GameRun again = Play(R"({"frames": 420})");
    ASSERT_EQ(again.exitCode, 0) << again.stderrText;
    // No ad is watched in this run and the local save is unusable, so a 2 here must come from the
    // cloud copy.
    EXPECT_EQ(again.End()["AdsWatchedCount"], 2);
    EXPECT_TRUE(std::filesystem::is_directory(data / "save.data.bad"));
}

TEST_F(HeadlessGame, ASettingsFileWithoutReadPermissionGivesTheDefaults) {
    // Permission bits do not stop root from reading, so the case cannot be set up for that user.
    if (!TestSupport::CanDenyReading()) GTEST_SKIP() << "root reads a file without read permission";
    std::filesystem::create_directories(data);
    TestSupport::MakeUnreadableByPermission(data / "settings.data");
    GameRun run = Play(R"({"frames": 420})");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.Messages("PlayStartUiAnimationMessage").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(data / "settings.data.bad"));
}

TEST_F(HeadlessGame, WithoutTheLeaderboardThePillarsRiseOnTimeTheAvatarWaitsOnTheLastPillarUntilAPlaceArrives) {
    // Gives the frame of the rise, or -1 unless it happened exactly once, so a missing or repeated
    // rise does not pass for a normal frame number.
    auto riseFrame = [](const GameRun& run) {
        auto rises = run.Messages("PlayPillarsStartAnimationMessage");
        return rises.size() == 1 ? rises[0]["frame"].get<int>() : -1;
    };
    // Each of the three runs has its own folder, so a board or save from the online run cannot
    // fill in places for the others.
    data = folder.Path() / "online";
    GameRun online = Play(R"({"frames": 420})");
    data = folder.Path() / "offline";
    GameRun offline = Play(R"({"frames": 420, "gameService": {"silentSignIn": ["fail"]}})");
    ASSERT_EQ(offline.exitCode, 0) << offline.stderrText;
    EXPECT_TRUE(offline.Logs("exception").empty()) << offline.Logs("exception").front();
    // The two starts are compared with each other rather than with a fixed frame, with 3 frames of
    // slack.
    EXPECT_NEAR(riseFrame(offline), riseFrame(online), 3) << "the start does not wait for the failing service";
    EXPECT_EQ(offline.Messages("PlayStartUiAnimationMessage").size(), 1u);
    EXPECT_EQ(offline.End()["PlayerScore"], nullptr);
    // A 0 on a pillar means that it shows no place, as real places start at 1. The avatar waits on
    // pillar 6, the last of the seven.
    EXPECT_EQ(offline.End()["pillars"], json::array({0, 0, 0, 0, 0, 0, 0})) << "no place shown";
    EXPECT_EQ(offline.End()["avatarPillar"], 6);

    // The service answers the third try, a few seconds into play: the row fills in.
    data = folder.Path() / "later";
    GameRun later = Play(R"({"frames": 900, "gameService": {"silentSignIn": ["fail", "fail", "ok"]}})");
    ASSERT_EQ(later.exitCode, 0) << later.stderrText;
    EXPECT_TRUE(later.Logs("exception").empty()) << later.Logs("exception").front();
    EXPECT_EQ(later.End()["pillars"], json::array({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(later.End()["avatarPillar"], 0);
}

// Each case reloads the scene at another stage and then watches one ad, so all of them must end in
// the same state: count 2, first place, no window open and the music playing.
TEST_F(HeadlessGame, AfterASceneReloadTheGamePlaysOnWhereverTheStartHadCome) {
    struct Case {
        const char* name;
        const char* scenario;
        // How often the interface is expected to open: 2 where it had already opened before the
        // reload, 1 where the reload came first.
        std::size_t interfaceOpenings;
    };
    const std::vector<Case> cases = {
        // In play, with the settings window open: the back key after the reload finds no window of
        // the old scene; then a window opens and closes on the back key, and an ad is watched.
        {"in play", R"({"frames": 1300, "input": [{"frame": 400, "tap": "OptionsButton"},
            {"frame": 460, "scene": "reload"}, {"frame": 470, "key": "back"},
            {"frame": 850, "tap": "OptionsButton"}, {"frame": 910, "key": "back"},
            {"frame": 960, "tap": "WatchButton"}]})",
         2},
        // The sign-in window went with the old scene: the sign-in is tried again.
        {"with the sign-in window up", R"({"frames": 1100, "gameService": {"signIn": ["fail", "ok"]},
            "input": [{"frame": 100, "scene": "reload"}, {"frame": 700, "tap": "WatchButton"}]})",
         1},
        // Signed in, the state and the place still on their way.
        {"while loading", R"({"frames": 1100, "gameService": {"latencyFrames": 40},
            "input": [{"frame": 150, "scene": "reload"}, {"frame": 700, "tap": "WatchButton"}]})",
         1},
    };
    int index = 0;
    for (const Case& c : cases) {
        data = folder.Path() / ("data" + std::to_string(index++));
        GameRun run = Play(c.scenario);
        ASSERT_EQ(run.exitCode, 0) << c.name << run.stderrText;
        EXPECT_TRUE(run.Logs("exception").empty()) << c.name << ": " << run.Logs("exception").front();
        for (const auto& line : run.Logs("warning"))
            EXPECT_EQ(line.find("LoadingScreen"), std::string::npos) << c.name << ": " << line;
        EXPECT_EQ(run.Messages("PlayStartUiAnimationMessage").size(), c.interfaceOpenings) << c.name;
        const json& end = run.End();
        // In the first case this covers two windows: the one that was open at the reload must be
        // gone with its scene, and the later one must have closed on the back key.
        EXPECT_EQ(end["openModals"], json::array()) << c.name;
        EXPECT_EQ(end["AdsWatchedCount"], 2) << c.name;
        EXPECT_EQ(end["pillars"], json::array({1, 2, 3, 4, 5, 6, 7})) << c.name;
        EXPECT_EQ(end["avatarPillar"], 0) << c.name;
        EXPECT_EQ(end["music"]["playing"], true) << c.name;
    }
}

TEST_F(HeadlessGame, AReloadInTheMiddleOfAnAnimationOrAVideoLeavesNoChainStepping) {
    // The old scene's chains (the splash fade, the rise, the avatar's growth, the watch button's
    // press) end with it; a video under way still pays its reward. The sanitizer tree sees any
    // step into a destroyed object.
    // The new scene's watch button is out of reach until its interface opens again, 0.4 s after
    // PlayStartUiAnimationMessage: at frames 582, 686 and 763 for the reloads at 250, 352 and 480.
    struct Case {
        const char* name;
        int reloadFrame;
        // Both taps must land while a watch button can be reached, since each has to add 2 for the
        // final count of 4.
        int firstTap, secondTap;
    };
    int index = 0;
    // The taps are placed around the reload. After the one at 250 the button is back at 582, so
    // 700 works; after 352 it is back at 686, so 800 works. In the video case the tap at 399
    // starts the video that the reload at 480 interrupts, and 900 follows the return at 763.
    for (const Case& c : {Case{"the splash fading", 62, 399, 700}, Case{"the pillars rising", 250, 700, 1000},
                          Case{"the avatar growing", 352, 800, 1100}, Case{"a video playing", 480, 399, 900}}) {
        data = folder.Path() / ("data" + std::to_string(index++));
        json input = json::array(
            {{{"frame", c.firstTap}, {"tap", "WatchButton"}}, {{"frame", c.secondTap}, {"tap", "WatchButton"}}});
        input.push_back({{"frame", c.reloadFrame}, {"scene", "reload"}});
        // The reload was added last but belongs first when it comes at frame 62 and between the
        // taps at 480, so the events are put back in frame order.
        std::sort(input.begin(), input.end(), [](const json& a, const json& b) { return a["frame"] < b["frame"]; });
        GameRun run = Play(json{{"frames", 1300}, {"input", input}}.dump());
        ASSERT_EQ(run.exitCode, 0) << c.name << run.stderrText;
        EXPECT_TRUE(run.Logs("exception").empty()) << c.name << ": " << run.Logs("exception").front();
        EXPECT_EQ(run.End()["AdsWatchedCount"], 4) << c.name;
        EXPECT_EQ(run.End()["avatarPillar"], 0) << c.name;
    }
}

// Each bad scenario must end with exit code 2 and a reason that fits on one line. 1e400 follows
// the JSON grammar but is too large for a double, so it is reported as invalid JSON too.
TEST_F(HeadlessGame, AnInvalidScenarioExitsTwoWithOneLine) {
    // The second is well-formed, but its player's name is longer than the game service takes.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"frames": "many"})", "\"frames\""},
        {R"({"frames": 5, "gameService": {"players": [{"name": ")" + std::string(65, 'A') + R"("}]}})", "Player name"},
        {R"({"dt": 1e400})", "not valid JSON"},
        {R"({"a\nb\u001b": 1})", R"("a\nb\u001b" is not a scenario member)"},
    };
    for (const auto& [scenario, reason] : cases) {
        GameRun run = Play(scenario);
        EXPECT_EQ(run.exitCode, 2) << scenario;
        EXPECT_NE(run.stderrText.find(reason), std::string::npos) << run.stderrText;
        // Counts real line breaks. The last scenario has one inside a member name, which must be
        // printed as an escape, or the message would spread over two lines.
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    }
}

#ifdef BREVANTOLMIRADE_HEADLESS_EXE
// The runner built alone plays the same game to the byte, and loads none of the window's libraries.
TEST_F(HeadlessGame, TheHeadlessExecutablePlaysTheSameGameWithoutTheWindowsLibraries) {
    const std::string scenario =
        R"({"frames": 700, "gameService": {"players": [{"name": "Ann", "score": 40}]},
            "input": [{"frame": 400, "tap": "WatchButton"}, {"frame": 600, "tap": "OptionsButton"}]})";
    data = folder.Path() / "game";
    const GameRun game = Play(scenario);
    ASSERT_EQ(game.exitCode, 0) << game.stderrText;
    // Play starts whatever program this member names, so from here on the runs use the runner
    // built alone.
    executable = BREVANTOLMIRADE_HEADLESS_EXE;
    // A folder of its own: on the first run's folder the count would start at 2 and the traces
    // could not match.
    data = folder.Path() / "alone";
    const GameRun alone = Play(scenario);
    ASSERT_EQ(alone.exitCode, 0) << alone.stderrText;
    EXPECT_EQ(alone.End()["AdsWatchedCount"], 2);
    // Compared inside EXPECT_TRUE so that a failure prints the short message instead of two whole
    // traces.
    EXPECT_TRUE(game.traceText == alone.traceText) << "the traces differ";

    // readelf -d lists the libraries the program itself asks for as (NEEDED) entries. The quotes
    // keep a path with spaces in one piece.
    const std::string command = std::string("readelf -d '") + BREVANTOLMIRADE_HEADLESS_EXE + "'";
    // The pointer closes the pipe with pclose on every way out, including the return that a failed
    // ASSERT makes.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_TRUE(pipe);
    std::string needed;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) needed.append(buffer, got);
    // Shows that readelf ran and its output was understood. On empty output the checks below would
    // pass without having looked at anything.
    ASSERT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
    // The names carry no version suffix, so a match is found whichever version of the library is
    // linked.
    for (const char* library : {"libSDL2", "libGL", "libEGL", "libX11", "libpulse", "libasound"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library << " in\n" << needed;
}
#endif

} // namespace
