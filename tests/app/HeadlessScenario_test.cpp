/*
 * Feeds scenario text straight to HeadlessScenario::Parse, with no game started, and checks three
 * things: what an empty object leaves as defaults, what a full one sets, and what the error says
 * when the text is refused. The refusals are a table of input and expected message fragment,
 * walked by one loop. That loop also holds each message to a single line.
 */
#include "app/HeadlessScenario.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using App::HeadlessScenario;
using App::ScenarioError;

// `item` n times, comma-separated.
std::string Repeated(const std::string& item, int n) {
    std::string out;
    // The separator goes in front of each item but the first, so "x" three times gives "x, x, x"
    // and n = 0 gives an empty string. A trailing comma would make the JSON invalid and trip a
    // different error from the one under test.
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + item;
    return out;
}

TEST(HeadlessScenario, AnEmptyObjectGivesTheDefaults) {
    HeadlessScenario s = HeadlessScenario::Parse("{}");
    EXPECT_DOUBLE_EQ(s.dt, 1.0 / 60.0);
    EXPECT_FALSE(s.frames.has_value());
    EXPECT_EQ(s.screenWidth, 1080);
    EXPECT_EQ(s.screenHeight, 1920);
    EXPECT_EQ(s.deviceLanguage, 10);
    EXPECT_EQ(s.signIn, std::vector<bool>{true});
    EXPECT_TRUE(s.rewardedAvailable);
    EXPECT_DOUBLE_EQ(s.videoSeconds, 1.0);
    EXPECT_TRUE(s.grantReward);
}

TEST(HeadlessScenario, ReadsEveryMember) {
    HeadlessScenario s = HeadlessScenario::Parse(R"({
        "dt": 0.5, "frames": 30, "screen": [540, 960], "deviceLanguage": 30,
        "gameService": {"signIn": ["fail", "ok"], "silentSignIn": ["fail"], "latencyFrames": 3,
                        "players": [{"name": "Ann", "score": 40}], "cloudReadFails": true, "cloudCommitFails": true},
        "ads": {"rewardedAvailable": false, "loadSeconds": 2, "videoSeconds": 0.5, "grantReward": false},
        "input": [{"frame": 1, "tap": "WatchButton"},
                  {"frame": 2, "touch": [10, 20.5], "phase": "moved", "finger": 1},
                  {"frame": 2, "key": "back"}, {"frame": 3, "scene": "reload"}]})");
    EXPECT_EQ(*s.frames, 30u);
    EXPECT_EQ(s.screenWidth, 540);
    // The words become booleans in their order: "fail" is false, "ok" is true.
    EXPECT_EQ(s.signIn, (std::vector<bool>{false, true}));
    EXPECT_EQ(s.silentSignIn, std::vector<bool>{false});
    EXPECT_EQ(s.latencyFrames, 3);
    // ASSERT, because the next lines index the list and reading past a shorter one is undefined.
    ASSERT_EQ(s.players.size(), 1u);
    EXPECT_EQ(s.players[0].name, "Ann");
    EXPECT_EQ(s.players[0].score, 40);
    EXPECT_TRUE(s.cloudReadFails && s.cloudCommitFails);
    EXPECT_FALSE(s.rewardedAvailable || s.grantReward);
    ASSERT_EQ(s.input.size(), 4u);
    EXPECT_EQ(s.input[0].kind, HeadlessScenario::InputKind::Tap);
    EXPECT_EQ(s.input[0].target, "WatchButton");
    EXPECT_EQ(s.input[1].kind, HeadlessScenario::InputKind::Touch);
    // The fraction shows that touch positions are not cut to whole pixels.
    EXPECT_FLOAT_EQ(s.input[1].y, 20.5f);
    EXPECT_EQ(s.input[1].phase, Engine::TouchPhase::Moved);
    EXPECT_EQ(s.input[1].finger, 1);
    EXPECT_EQ(s.input[2].kind, HeadlessScenario::InputKind::Key);
    EXPECT_EQ(s.input[3].kind, HeadlessScenario::InputKind::Scene);
}

TEST(HeadlessScenario, InvalidScenariosNameTheMemberAtFault) {
    // Each pair is a scenario and a fragment its error has to contain. The list cases lie one past
    // their limits: 1001 outcomes against 1000 and 50001 inputs against 50000.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[1]", "one JSON object"},
        {"{\"dt\": 0}", "\"dt\""},
        {"{\"frames\": -1}", "\"frames\""},
        {"{\"frames\": 1.5}", "\"frames\""},
        {"{\"screen\": [0, 10]}", "\"screen[0]\""},
        {"{\"speed\": 2}", "\"speed\" is not a scenario member"},
        {"{\"gameService\": {\"signIn\": []}}", "\"gameService.signIn\""},
        {"{\"gameService\": {\"signIn\": [\"yes\"]}}", "\"gameService.signIn[0]\""},
        {"{\"gameService\": {\"players\": [{\"score\": 1}]}}", "\"gameService.players[0].name\""},
        {"{\"ads\": {\"videoSeconds\": -1}}", "\"ads.videoSeconds\""},
        {"{\"input\": [{\"tap\": \"X\"}]}", "\"input[0].frame\""},
        {"{\"input\": [{\"frame\": 1, \"tap\": \"X\", \"key\": \"back\"}]}", "exactly one"},
        {"{\"input\": [{\"frame\": 1, \"touch\": [1, 2], \"phase\": \"up\"}]}", "\"input[0].phase\""},
        {"{\"input\": [{\"frame\": 1, \"scene\": \"load\"}]}", "\"input[0].scene\""},
        {"{\"input\": [{\"frame\": 2, \"key\": \"back\"}, {\"frame\": 1, \"key\": \"back\"}]}", "frame order"},
        {"{\"dt\": ", "not valid JSON"},
        {"{\"dt\": 1e400}", "not valid JSON"}, // beyond a double
        // A name from the file is quoted escaped, so control characters cannot break the line.
        {"{\"a\\nb\\u001b\": 1}", "\"a\\nb\\u001b\" is not a scenario member"},
        {"{\"ads\": {\"x\\ty\": 1}}", "\"ads.x\\ty\" is not a scenario member"},
        {"{\"frames\": 1000001}", "\"frames\" is out of range"},
        {"{\"gameService\": {\"signIn\": [" + Repeated("\"ok\"", 1001) + "]}}", "has more than 1000"},
        {"{\"input\": [" + Repeated("{\"frame\": 1, \"key\": \"back\"}", 50001) + "]}", "has more than 50000"},
        {std::string(4 * 1024 * 1024 + 1, ' '), "larger than 4 MiB"},
    };
    for (const auto& [json, expected] : cases) {
        // A case passes only by throwing ScenarioError; if Parse returns, the next line records a
        // failure and the loop goes on to the remaining cases. The input is cut to 200 characters
        // in messages because some cases are megabytes long.
        try {
            HeadlessScenario::Parse(json);
            ADD_FAILURE() << "accepted " << json.substr(0, 200);
        } catch (const ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos)
                << json.substr(0, 200) << " → " << e.what();
            const std::string what = e.what();
            // The c >= 0 test is needed where char is signed: bytes of non-ASCII UTF-8 letters are
            // negative there and would count as control characters.
            EXPECT_TRUE(std::none_of(what.begin(), what.end(), [](char c) { return c >= 0 && c < 0x20; }))
                << "one line, no control characters, for " << json.substr(0, 200);
        }
    }
}

} // namespace
