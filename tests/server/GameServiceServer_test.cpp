/*
 * Tests the game service over HTTP, each test with a process and configuration of its own. Most
 * sign in one or more players, send calls with their tokens and compare status codes and JSON
 * bodies; Submit and Page wrap the two board calls used most. Together they cover ranking, access,
 * repeated and concurrent writes, limits, signals and startup. The startup test launches the
 * program directly, because there the process must exit instead of serving.
 */
#include "server/LocalGameService.h"
#include "server/ServerConfig.h"
#include "server/SessionTokens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using GamedTest::Call;
using GamedTest::LocalGameService;
using GamedTest::Player;
using GamedTest::Reply;
using GamedTest::SignIn;
using nlohmann::json;

// The game's own board, the one board the default configuration serves.
constexpr const char* Board = "/v1/leaderboards/" BREVANTOLMIRADE_LEADERBOARD_ID "/";

// The board argument is a path prefix that ends in a slash. The submission id is what lets the
// service recognise a repeat, so a test that wants a new score applied must pass an id this player
// has not used.
Reply Submit(TestSupport::HttpClient& client, const Player& player, std::int64_t value, const std::string& id,
             const std::string& board = Board) {
    return Call(client, "POST", board + std::string("scores"), player.Token, {{"value", value}, {"submissionId", id}});
}

// Asks for the rows around the given player; the same reply carries the board's total count and
// the player's own rank and value, whatever the number of rows.
Reply Page(TestSupport::HttpClient& client, const Player& player, int rows, const std::string& board = Board) {
    return Call(client, "GET", board + std::string("around-me?rows=") + std::to_string(rows), player.Token);
}

// Each test's own service, started by the test with the configuration it needs; skipped where
// redis-server or the gamed is missing.
class GameService : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_SERVICE(); }
    // configJson: the gamed's configuration file; empty for its defaults.
    void Start(const std::string& configJson = "") {
        // The client belongs to the service just started, so it is fetched again with every start.
        service.emplace(configJson);
        client = service->Client();
    }

    // Empty until Start, because each test picks its own configuration. The client is declared
    // after the service and is therefore destroyed before it.
    std::optional<LocalGameService> service;
    std::unique_ptr<TestSupport::HttpClient> client;
};

TEST_F(GameService, TwoPlayersSeeEachOtherOnOneBoard) {
    Start();
    Player ann = SignIn(*client, "device-ann", "Ann");
    Player bob = SignIn(*client, "device-bob", "Bob");
    ASSERT_NE(ann.PlayerId, bob.PlayerId);

    EXPECT_EQ(Submit(*client, ann, 2, "a1").Status, 200);
    EXPECT_EQ(Submit(*client, bob, 4, "b1").Status, 200);

    Reply seenByAnn = Page(*client, ann, 5);
    ASSERT_EQ(seenByAnn.Status, 200) << seenByAnn.Body;
    EXPECT_EQ(seenByAnn.Body["count"], 2);
    EXPECT_EQ(seenByAnn.Body["player"], (json{{"rank", 2}, {"value", 2}}));
    EXPECT_EQ(seenByAnn.Body["entries"],
              (json{{{"playerId", bob.PlayerId}, {"name", "Bob"}, {"rank", 1}, {"value", 4}},
                    {{"playerId", ann.PlayerId}, {"name", "Ann"}, {"rank", 2}, {"value", 2}}}));

    Reply seenByBob = Page(*client, bob, 1);
    EXPECT_EQ(seenByBob.Body["player"], (json{{"rank", 1}, {"value", 4}}));
    // One row was asked for, so the page holds a single entry although the board has two.
    EXPECT_EQ(seenByBob.Body["entries"].size(), 1u);

    // Signing in again from the same device is the same player, and a lower score keeps the best.
    Player annAgain = SignIn(*client, "device-ann", "Ann");
    EXPECT_EQ(annAgain.PlayerId, ann.PlayerId);
    // A score of 0 under a new id is accepted, not refused; the reply simply reports the best
    // value as still 2 and improved as false.
    Reply lower = Submit(*client, annAgain, 0, "a2");
    EXPECT_EQ(lower.Body, (json{{"best", 2}, {"improved", false}, {"replayed", false}}));
}

TEST_F(GameService, PageIsCentredOnThePlayerAndClampedAtTheEnds) {
    Start();
    std::vector<Player> players;
    // Scores run 2, 4, up to 14, so players[6] is rank 1 and players[0] rank 7. All seven use the
    // id "s" with different values, which works because ids are kept per player; a single player
    // doing so would get a 409.
    for (int i = 0; i < 7; ++i) {
        players.push_back(SignIn(*client, "device-" + std::to_string(i), "P" + std::to_string(i)));
        ASSERT_EQ(Submit(*client, players.back(), 2 * (i + 1), "s").Status, 200);
    }
    Player newcomer = SignIn(*client, "device-new", "New");
    auto ranks = [&](const Player& player, int rows) {
        std::vector<int> out;
        Reply page = Page(*client, player, rows);
        for (const auto& entry : page.Body["entries"]) out.push_back(entry["rank"]);
        return out;
    };
    EXPECT_EQ(ranks(players[3], 3), (std::vector<int>{3, 4, 5})); // value 8 is 4th of 7
    // Centring three rows on rank 1 would need a rank 0, so the window moves down to 1 to 3 and
    // stays full. In the same way the last player's four rows move up to 4 to 7.
    EXPECT_EQ(ranks(players[6], 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranks(players[0], 4), (std::vector<int>{4, 5, 6, 7}));
    // 100 is the largest row count accepted, and a board with fewer entries returns what it has.
    EXPECT_EQ(ranks(players[3], 100).size(), 7u);

    // No entry yet: the top of the board, no player row.
    Reply page = Page(*client, newcomer, 2);
    EXPECT_EQ(page.Body["count"], 7);
    EXPECT_TRUE(page.Body["player"].is_null());
    EXPECT_EQ(ranks(newcomer, 2), (std::vector<int>{1, 2}));

    // The top rows, with the player's own entry wherever it is.
    Reply top = Call(*client, "GET", std::string(Board) + "top?rows=2", players[0].Token);
    EXPECT_EQ(top.Body["entries"][0]["value"], 14);
    EXPECT_EQ(top.Body["entries"].size(), 2u);
    EXPECT_EQ(top.Body["player"], (json{{"rank", 7}, {"value", 2}}));

    // 0 and 101 are the values just outside the accepted range of 1 to 100; the others are no
    // number or a negative one.
    for (const char* rows : {"0", "101", "x", "-1"})
        EXPECT_EQ(Call(*client, "GET", std::string(Board) + "around-me?rows=" + rows, newcomer.Token).Status, 400);
}

TEST_F(GameService, ValuesAbove2To53StayExactAndTiesGoToWhoReachedFirst) {
    // The rise limit is off for this board, since scores this large would otherwise be refused as
    // faster than ads allow.
    Start(R"({"boards": {"big": {"limitRise": false}}})");
    const std::string big = "/v1/leaderboards/big/";
    // A double holds integers exactly only up to 2 to the 53rd. The next one, 2 to the 53rd plus
    // 1, rounds back to it, so a ranking kept in doubles would see a and b as equal.
    constexpr std::int64_t TwoTo53 = std::int64_t{1} << 53;
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();

    Player a = SignIn(*client, "device-a", "A");
    Player b = SignIn(*client, "device-b", "B");
    Player c = SignIn(*client, "device-c", "C");
    ASSERT_EQ(Submit(*client, a, TwoTo53 + 1, "1", big).Status, 200);
    ASSERT_EQ(Submit(*client, b, TwoTo53, "1", big).Status, 200);
    ASSERT_EQ(Submit(*client, c, TwoTo53 + 1, "1", big).Status, 200); // ties a, reached later

    json entries = Page(*client, a, 3, big).Body["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["playerId"], a.PlayerId);
    // Read as a 64-bit integer so that the comparison itself does not round.
    EXPECT_EQ(entries[0]["value"].get<std::int64_t>(), TwoTo53 + 1);
    EXPECT_EQ(entries[1]["playerId"], c.PlayerId);
    EXPECT_EQ(entries[2]["value"].get<std::int64_t>(), TwoTo53);

    // b passes both by one; then a reaches the top value first, c second.
    ASSERT_EQ(Submit(*client, b, TwoTo53 + 2, "2", big).Body["best"].get<std::int64_t>(), TwoTo53 + 2);
    EXPECT_EQ(Page(*client, b, 1, big).Body["player"], (json{{"rank", 1}, {"value", TwoTo53 + 2}}));
    ASSERT_EQ(Submit(*client, a, Max, "2", big).Status, 200);
    ASSERT_EQ(Submit(*client, c, Max, "2", big).Status, 200);
    // Both hold the largest value, so only the time of arrival separates them: a submitted first,
    // which leaves c second.
    EXPECT_EQ(Page(*client, c, 1, big).Body["player"], (json{{"rank", 2}, {"value", Max}}));

    // Beyond 64 bits, or not an integer: refused, nothing changed.
    for (const char* value : {"9223372036854775808", "1.5", "\"12\""}) {
        // Sent as raw text so that the digits arrive exactly as written. The first value is one
        // more than Max, the second has a fraction, and the third is a string although it contains
        // a number.
        auto result =
            client->Send("POST", big + "scores", a.Token, std::string(R"({"submissionId":"x","value":)") + value + "}");
        EXPECT_EQ(result.Status, 400) << value;
    }
    EXPECT_EQ(Page(*client, a, 1, big).Body["player"]["value"].get<std::int64_t>(), Max);
}

TEST_F(GameService, NoOrBadTokenIs401AndSomeoneElsesDataIs403) {
    Start();
    Player ann = SignIn(*client, "device-ann", "Ann");
    Player bob = SignIn(*client, "device-bob", "Bob");

    // Well formed and naming Ann's real player id, but issued under a secret the service does not
    // have.
    std::string forged = Gamed::SessionTokens("not-the-server-secret-0123456789ab", std::chrono::hours(1))
                             .Issue(ann.PlayerId, "Ann", 1'700'000'000'000);
    std::string tampered = ann.Token;
    // Swaps the middle character for a different one: an x becomes y, anything else becomes x, so
    // the token is changed in every case.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'x' ? 'y' : 'x';
    for (const std::string& token : {std::string(), std::string("nonsense"), forged, tampered}) {
        EXPECT_EQ(Page(*client, Player{token, ""}, 1).Status, 401) << token;
        EXPECT_EQ(Submit(*client, Player{token, ""}, 2, "s").Status, 401) << token;
        Reply save = Call(*client, "GET", "/v1/saves/slot", token);
        EXPECT_EQ(save.Status, 401);
        EXPECT_TRUE(save.Body["error"].is_string());
        // The service's name is the one call besides the sign-in that takes any token or none.
        Reply name = Call(*client, "GET", "/v1/service", token);
        EXPECT_EQ(name.Status, 200);
        EXPECT_EQ(name.Body, (json{{"service", "brevantolmirade-gamed"}}));
    }
    EXPECT_EQ(SignIn(*client, "device-ann", "Ann").PlayerId, ann.PlayerId);
    // A known device id with the wrong secret is refused; it neither opens Ann's account nor
    // starts a new one.
    EXPECT_EQ(Call(*client, "POST", "/v1/auth/device", "",
                   {{"deviceId", "device-ann"}, {"deviceSecret", "someone-guessing-1234"}, {"name", "Ann"}})
                  .Status,
              401);

    // These routes name the player in the path. Ann's token is valid, so the answer is 403 and not
    // 401: she is known but may not touch Bob's data.
    const std::string bobs = "/v1/players/" + bob.PlayerId;
    EXPECT_EQ(Call(*client, "PUT", bobs + "/saves/slot", ann.Token, {{"data", ""}, {"playedTimeMs", 1}, {"version", 0}})
                  .Status,
              403);
    EXPECT_EQ(Call(*client, "GET", bobs + "/saves/slot", ann.Token).Status, 403);
    EXPECT_EQ(Call(*client, "POST", bobs + "/leaderboards/" BREVANTOLMIRADE_LEADERBOARD_ID "/scores", ann.Token,
                   {{"value", 2}, {"submissionId", "s"}})
                  .Status,
              403);
    // Bob still has no entry, so the refused score left nothing behind.
    EXPECT_TRUE(Page(*client, bob, 1).Body["player"].is_null());

    // The same calls on one's own id are fine, and a refreshed token works like the first; a refresh
    // proves the device with its secret.
    const std::string anns = "/v1/players/" + ann.PlayerId;
    EXPECT_EQ(Call(*client, "PUT", anns + "/saves/slot", ann.Token, {{"data", ""}, {"playedTimeMs", 1}, {"version", 0}})
                  .Status,
              200);
    const json proof = {{"deviceSecret", "device-secret-0123456789"}};
    Reply refreshed = Call(*client, "POST", "/v1/auth/refresh", ann.Token, proof);
    ASSERT_EQ(refreshed.Status, 200) << refreshed.Body;
    EXPECT_EQ(Call(*client, "GET", "/v1/saves/slot", refreshed.Body["token"]).Status, 200);
    // The right device secret does not make up for a bad token: a refresh needs both. A missing
    // secret is a malformed request and gets 400, while a wrong one gets 401.
    EXPECT_EQ(Call(*client, "POST", "/v1/auth/refresh", forged, proof).Status, 401);
    EXPECT_EQ(Call(*client, "POST", "/v1/auth/refresh", ann.Token).Status, 400);
    EXPECT_EQ(Call(*client, "POST", "/v1/auth/refresh", ann.Token, {{"deviceSecret", "someone-guessing-1234"}}).Status,
              401);
}

TEST_F(GameService, ReplayedSubmissionIsAppliedOnce) {
    Start();
    Player ann = SignIn(*client, "device-ann", "Ann");

    Reply first = Submit(*client, ann, 2, "ad-1");
    EXPECT_EQ(first.Body, (json{{"best", 2}, {"improved", true}, {"replayed", false}}));
    // Repeats still answer with success, so a client that never saw the first reply can send the
    // same score again without harm.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Submit(*client, ann, 2, "ad-1").Body["replayed"], true);
    EXPECT_EQ(Submit(*client, ann, 4, "ad-2").Body["best"], 4);
    // The best is 4 by now, yet the repeat of ad-1 reports 2, the best at the time that submission
    // was applied.
    Reply late = Submit(*client, ann, 2, "ad-1");
    EXPECT_EQ(late.Body, (json{{"best", 2}, {"improved", false}, {"replayed", true}}));
    // The same id with another value is not a repeat but a conflict; it is refused, and the 6 does
    // not count.
    EXPECT_EQ(Submit(*client, ann, 6, "ad-1").Status, 409);

    // Concurrent copies of one new submission: exactly one is applied.
    std::atomic<int> applied = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Each thread has a client of its own so that the eight requests can overlap.
            auto own = service->Client();
            Reply reply = Submit(*own, ann, 5, "burst");
            // All eight may succeed, so the status alone proves nothing; only the copy that was
            // really applied reports replayed as false.
            if (reply.Status == 200 && reply.Body["replayed"] == false) ++applied;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(applied.load(), 1);
    EXPECT_EQ(Page(*client, ann, 1).Body["player"]["value"], 5);
}

TEST_F(GameService, RisesFasterThanAdsAreRefused) {
    // A burst of 3 ads at 2 points each allows a rise of 6 at once, after which one more ad's
    // worth comes back per minute.
    Start(R"({"boards": {"*": {"pointsPerAd": 2, "adsPerMinute": 1, "burstAds": 3}}})");
    Player ann = SignIn(*client, "device-ann", "Ann");
    EXPECT_EQ(Submit(*client, ann, 7, "1").Status, 400); // four ads' worth
    // Exactly the full allowance. It is accepted right after the refused 7, so a refusal uses none
    // of it up.
    EXPECT_EQ(Submit(*client, ann, 6, "2").Status, 200);
    // Only 2 points more, but the burst is spent and the next ad's worth has not come back yet.
    Reply tooFast = Submit(*client, ann, 8, "3");
    EXPECT_EQ(tooFast.Status, 400);
    EXPECT_TRUE(tooFast.Body["error"].is_string());
    EXPECT_EQ(Page(*client, ann, 1).Body["player"]["value"], 6);
}

TEST_F(GameService, TwoDevicesCommittingOneSaveKeepTheLongestPlayed) {
    Start();
    auto& phone = client;
    auto tablet = service->Client();
    // Signing in with the same device id makes both sessions one player, so they share the save
    // while holding separate tokens.
    Player onPhone = SignIn(*phone, "device-shared", "Ann");
    Player onTablet = SignIn(*tablet, "device-shared", "Ann");
    const std::string path = "/v1/saves/GpgCloudSaveSystem-savedata";
    EXPECT_EQ(Call(*phone, "GET", path, onPhone.Token).Status, 404);

    // Both opened the missing save (version 0); the phone commits first.
    Reply phoneCommit =
        Call(*phone, "PUT", path, onPhone.Token,
             {{"data", "cGhvbmU="}, {"playedTimeMs", 60000}, {"version", 0}, {"description", "on the phone"}});
    ASSERT_EQ(phoneCommit.Status, 200);
    EXPECT_EQ(phoneCommit.Body["version"], 1);
    // Based on version 0, which is out of date, and with less playing time than the stored 60000.
    // The 409 carries the stored save, so the device can take it over without another request.
    Reply shorter =
        Call(*tablet, "PUT", path, onTablet.Token, {{"data", "dGFibGV0"}, {"playedTimeMs", 30000}, {"version", 0}});
    EXPECT_EQ(shorter.Status, 409);
    EXPECT_EQ(shorter.Body["current"]["data"], "cGhvbmU=");
    EXPECT_EQ(shorter.Body["current"]["playedTimeMs"], 60000);
    EXPECT_EQ(shorter.Body["current"]["description"], "on the phone");
    // Still based on version 0, but 90000 beats 60000: playing time decides, and an old version
    // alone does not cause a refusal.
    Reply longer =
        Call(*tablet, "PUT", path, onTablet.Token, {{"data", "dGFibGV0"}, {"playedTimeMs", 90000}, {"version", 0}});
    EXPECT_EQ(longer.Status, 200);
    EXPECT_EQ(longer.Body["version"], 2);

    // Different data for each thread, so the stored copy shows whose commit stayed.
    const char* deviceData[] = {"ZGV2aWNlMA==", "ZGV2aWNlMQ==", "ZGV2aWNlMg==", "ZGV2aWNlMw=="};
    // Commits racing from the same version: whatever the order, the longest played copy stays.
    for (int round = 0; round < 5; ++round) {
        // Read once per round and shared by the four threads, so at most one of them can commit on
        // a version that is still current.
        std::int64_t version = Call(*phone, "GET", path, onPhone.Token).Body["version"];
        // Each round starts above all earlier times: the first uses 100000 to 100003, more than
        // the 90000 stored before it, and the second starts at 200000.
        std::int64_t base = 100000 * (round + 1);
        std::vector<std::thread> devices;
        for (int d = 0; d < 4; ++d)
            devices.emplace_back([&, d] {
                auto own = service->Client();
                Call(*own, "PUT", path, onPhone.Token,
                     {{"data", deviceData[d]}, {"playedTimeMs", base + d}, {"version", version}});
            });
        for (auto& device : devices) device.join();
        Reply stored = Call(*phone, "GET", path, onPhone.Token);
        // The fourth thread has the longest time, base + 3, and must win wherever it lands in the
        // order; data and time are both checked so that a mix of two commits would show.
        EXPECT_EQ(stored.Body["playedTimeMs"], base + 3);
        EXPECT_EQ(stored.Body["data"], deviceData[3]);
    }
    // Its short time and old version would also lose to the stored save, but the answer is 400 and
    // not 409: data that is not base64 makes the request itself invalid.
    EXPECT_EQ(
        Call(*phone, "PUT", path, onPhone.Token, {{"data", "not base64!"}, {"playedTimeMs", 1}, {"version", 0}}).Status,
        400);
}

TEST_F(GameService, LimitsRequestsBodiesAndBoards) {
    Start(R"({"requestsPerMinute": 5, "maxBodyBytes": 2048, "boards": {")" BREVANTOLMIRADE_LEADERBOARD_ID R"(": {}}})");
    Player ann = SignIn(*client, "device-ann", "Ann");

    EXPECT_EQ(Page(*client, ann, 1, "/v1/leaderboards/unknown/").Status, 404);
    // 4096 bytes against a limit of 2048. The body is not JSON either, so the 413 shows that the
    // size is checked before the content.
    auto result = client->Send("PUT", "/v1/saves/slot", ann.Token, std::string(4096, 'x'));
    EXPECT_EQ(result.Status, 413);
    EXPECT_EQ(json::parse(result.Body)["error"], "request body too large");

    int limited = 0;
    // Five of the eight calls fit the minute's allowance and three do not, so the sign-in above
    // was not counted either.
    for (int i = 0; i < 8; ++i)
        if (Page(*client, ann, 1).Status == 429) ++limited;
    EXPECT_EQ(limited, 3); // neither the unknown board nor the oversized body was counted
    // Sent through the client directly because the Retry-After header is needed as well as the
    // status.
    auto page = client->Send("GET", std::string(Board) + "around-me", ann.Token);
    EXPECT_EQ(page.Status, 429);
    EXPECT_FALSE(page.Header("Retry-After").empty());
}

TEST_F(GameService, KeepsItsSecretAndStopsCleanly) {
    Start();
    Player ann = SignIn(*client, "device-ann", "Ann");
    Submit(*client, ann, 2, "1");
    // Requests with different outcomes give the service something to log before the log is
    // searched for the secret and the token.
    Call(*client, "GET", "/v1/saves/none", ann.Token);
    EXPECT_EQ(Call(*client, "GET", "/v2/anything", ann.Token).Status, 404);
    EXPECT_EQ(ann.Token.find(LocalGameService::Secret), std::string::npos);
    // An exit code of 0 means an orderly end. The log is read only after it, when nothing more can
    // be written.
    EXPECT_EQ(service->StopGamed(), 0);
    EXPECT_EQ(service->GamedLog().find(LocalGameService::Secret), std::string::npos);
    EXPECT_EQ(service->GamedLog().find(ann.Token), std::string::npos);
}

TEST_F(GameService, HangupAndUserSignalsEndNothing) {
    Start();
    Player ann = SignIn(*client, "device-ann", "Ann");
    // By default each of these signals would end a process, so the request after each one shows
    // that the service is still answering.
    for (int signal : {SIGHUP, SIGUSR1, SIGUSR2}) {
        ASSERT_EQ(kill(service->GamedPid(), signal), 0);
        EXPECT_EQ(Page(*client, ann, 1).Status, 200) << signal;
    }
    EXPECT_EQ(service->StopGamed(), 0);
    EXPECT_NE(service->GamedLog().find("SIGUSR2 ignored"), std::string::npos);
}

// A route asked with a method it does not take says which it takes; a path that is no route is a 404.
TEST_F(GameService, WrongMethodOnARouteIs405WithAllow) {
    Start();
    Player ann = SignIn(*client, "device-ann", "Ann");
    struct Case {
        const char* Method;
        std::string Path;
        const char* Allow;
    };
    // Each case pairs a real route with a method it does not serve. HEAD is refused even where GET
    // is served, and the saves route has to name both of its methods.
    for (const Case& c : {Case{"HEAD", "/v1/service", "GET"}, Case{"OPTIONS", std::string(Board) + "top", "GET"},
                          Case{"DELETE", "/v1/saves/slot", "GET, PUT"}, Case{"GET", "/v1/auth/device", "POST"},
                          Case{"PUT", std::string(Board) + "scores", "POST"}}) {
        auto answer = client->Send(c.Method, c.Path, ann.Token);
        EXPECT_EQ(answer.Status, 405) << c.Method << " " << c.Path;
        EXPECT_EQ(answer.Header("Allow"), c.Allow) << c.Method << " " << c.Path;
        EXPECT_EQ(answer.Header("X-Content-Type-Options"), "nosniff");
    }
    EXPECT_EQ(client->Send("DELETE", "/v1/nothing", ann.Token).Status, 404);
    EXPECT_EQ(Page(*client, ann, 1).Status, 200);
}

TEST_F(GameService, RefusesToStartWithoutASecret) {
    TestSupport::TempFolder folder;
    const auto log = folder.Path() / "gamed.log";
    std::ofstream(folder.Path() / "short") << "short\n";
    struct Case {
        std::vector<std::string> Flags;
        std::vector<std::string> Env;
    };
    // In order: no secret at all, one too short from the environment, a file that does not exist,
    // a file whose secret is too short, and a folder given as the file.
    const Case cases[] = {
        {{}, {}},
        {{}, {"BREVANTOLMIRADE_GAMED_SECRET=short"}},
        {{"--secret-file", (folder.Path() / "missing").string()}, {}},
        {{"--secret-file", (folder.Path() / "short").string()}, {}},
        {{"--secret-file", folder.Path().string()}, {}}, // a folder cannot be read as a file
    };
    for (const auto& c : cases) {
        // Port 0 would let the system choose a free port, so a taken port cannot be the reason for
        // the failure.
        std::vector<std::string> argv = {BREV_GAMED_PROGRAM, "--listen", "127.0.0.1:0", "--redis", "127.0.0.1:1"};
        argv.insert(argv.end(), c.Flags.begin(), c.Flags.end());
        TestSupport::ChildProcess gamed(argv, log, c.Env);
        // A process still running after 20 seconds gives no exit code; value_or turns that into 0,
        // so a service that started anyway fails the test as well.
        EXPECT_NE(gamed.Wait(std::chrono::seconds(20)).value_or(0), 0);
    }
    const std::string text = TestSupport::ReadText(log);
    EXPECT_NE(text.find("refusing to start"), std::string::npos);
    EXPECT_NE(text.find("cannot read the secret file"), std::string::npos);
    EXPECT_EQ(text.find("listening"), std::string::npos);
}

// The secret can come from a file (a systemd credential), its line break dropped: tokens of a gamed
// given the same secret in its environment are accepted.
TEST_F(GameService, TakesItsSecretFromAFile) {
    Start();
    TestSupport::TempFolder folder;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // process starts.
    std::ofstream(folder.Path() / "secret") << LocalGameService::Secret << "\n";
    // A second service on the same Redis as the first, differing only in where its secret comes
    // from. The port it was given is read back from the result.
    auto fromFile = TestSupport::StartGamed(BREV_GAMED_PROGRAM, 0,
                                            {"--redis", "127.0.0.1:" + std::to_string(service->RedisPort()),
                                             "--secret-file", (folder.Path() / "secret").string()},
                                            folder.Path() / "gamed.log", "");
    TestSupport::HttpClient direct(fromFile.Port);
    Player ann = SignIn(direct, "device-ann", "Ann");
    // The token comes from the second service and is used at the first. 404 means it was accepted
    // and only the save is missing; differing secrets, for instance by a line break left in, would
    // give 401.
    EXPECT_EQ(Call(*client, "GET", "/v1/saves/none", ann.Token).Status, 404);
    EXPECT_EQ(fromFile.Process->Stop(std::chrono::seconds(20)), 0);
}

} // namespace
