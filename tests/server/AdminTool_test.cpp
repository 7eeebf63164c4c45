/*
 * Runs the operator's command line tool against a live service and checks its effect from the
 * game's side. Two headless players first earn scores, then the tool lists, revokes, removes and
 * bans, and after each change the game is played again or the HTTP API is called. The steps build
 * on one another: later ones rely on scores, ids and log entries left by earlier ones, so their
 * order matters.
 */
#include "server/LocalGameService.h"
#include "server/ServerConfig.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using GamedTest::Call;
using GamedTest::LocalGameService;
using nlohmann::json;

constexpr const char* BoardId = BREVANTOLMIRADE_LEADERBOARD_ID;

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The operator's tool on the service's Redis: its JSON answer, or null when it failed.
class Admin {
public:
    Admin(const LocalGameService& service, const std::filesystem::path& folder) : folder(folder) {
        redis = "127.0.0.1:" + std::to_string(service.RedisPort());
    }
    // Runs the tool through the shell and waits for it. Standard output replaces admin.out on
    // every run, so only the latest answer is parsed, while standard error is appended to
    // admin.log and builds up over the test. A non-zero exit gives JSON null, which the tests use
    // to check for a refusal.
    json Run(const std::string& command) {
        // The command goes in unquoted so that the shell splits it into words; only the output
        // paths are quoted.
        std::string line = std::string(BREV_ADMIN_PROGRAM) + " --redis " + redis + " --operator tester " + command +
                           " > '" + (folder / "admin.out").string() + "' 2>> '" + (folder / "admin.log").string() + "'";
        if (std::system(line.c_str()) != 0) return nullptr;
        // With exceptions turned off, output that is not JSON gives a discarded value, which
        // is_null() does not take for a failed run.
        return json::parse(ReadAll(folder / "admin.out"), nullptr, false);
    }
    std::string Log() const { return ReadAll(folder / "admin.log"); }

private:
    std::filesystem::path folder;
    std::string redis;
};

// The whole game against the service, as `profile`, watching `ads` ads; the trace's end line.
json Play(const LocalGameService& service, const std::filesystem::path& folder, const std::string& profile, int ads) {
    // Taps are 200 frames apart, starting at frame 400, and the run is long enough for the last
    // one: with 3 ads they fall on frames 400, 600 and 800 of 1020, leaving 220 frames after the
    // last. With 0 ads the game just runs for 420 frames.
    json input = json::array();
    for (int i = 0; i < ads; ++i) input.push_back({{"frame", 400 + 200 * i}, {"tap", "WatchButton"}});
    return GamedTest::PlayHeadless(service, folder, profile,
                                   json{{"frames", 420 + 200 * ads}, {"input", input}}.dump());
}

// The device id and secret the game made for itself in its data folder.
std::pair<std::string, std::string> DeviceOf(const std::filesystem::path& dataFolder) {
    // Takes the first file with the expected name prefix and the first service in it, which is
    // enough for a profile that has played against a single service.
    for (const auto& file : std::filesystem::directory_iterator(dataFolder))
        if (file.path().filename().string().rfind("gameservices-network-", 0) == 0) {
            json state = json::parse(ReadAll(file.path()));
            const json& service = state["services"].begin().value();
            return {service["deviceId"], service["deviceSecret"]};
        }
    throw std::runtime_error("the game kept no device in " + dataFolder.string());
}

TEST(AdminTool, EveryActionReachesTheGameAndIsLogged) {
    REQUIRE_SERVICE();
    LocalGameService service;
    TestSupport::TempFolder folder;
    Admin admin(service, folder.Path());
    // Three ads give 6 and one gives 2, so an ad is worth two points here; the later checks build
    // on these totals.
    ASSERT_EQ(Play(service, folder.Path(), "Ann", 3)["PlayerScore"], (json{{"rank", 1}, {"value", 6}}));
    ASSERT_EQ(Play(service, folder.Path(), "Bob", 1)["PlayerScore"], (json{{"rank", 2}, {"value", 2}}));
    const auto annCredentials = DeviceOf(folder.Path() / "Ann");
    const std::string annDevice = annCredentials.first, annSecret = annCredentials.second;
    auto client = service.Client();
    // Returns the whole reply without asserting, because the same sign-in must succeed before the
    // ban and get a 403 after it.
    auto signIn = [&] {
        return Call(*client, "POST", "/v1/auth/device", "", {{"deviceId", annDevice}, {"deviceSecret", annSecret}});
    };
    // Uses the credentials Bob's game stored, so this session is the same player and the refused
    // score is counted against his entry.
    GamedTest::Player bob = GamedTest::SignIn(*client, DeviceOf(folder.Path() / "Bob").first, "Bob",
                                              DeviceOf(folder.Path() / "Bob").second);
    // A rise faster than ads: refused, and flagged for the operator.
    EXPECT_EQ(Call(*client, "POST", std::string("/v1/leaderboards/") + BoardId + "/scores", bob.Token,
                   {{"value", 1000}, {"submissionId", "too-fast"}})
                  .Status,
              400);

    json top = admin.Run(std::string("top ") + BoardId + " 5");
    ASSERT_EQ(top.size(), 2u) << top;
    EXPECT_EQ(top[0]["name"], "Ann");
    EXPECT_EQ(top[0]["value"], 6);
    EXPECT_EQ(top[0]["flags"]["refusedRises"], 0);
    EXPECT_EQ(top[1]["name"], "Bob");
    EXPECT_EQ(top[1]["flags"]["refusedRises"], 1);
    EXPECT_TRUE(top[1]["flags"]["lastRefusedAt"].is_number());
    // The other commands need the player id, which the tool's own listing supplies.
    const std::string ann = top[0]["playerId"];

    json byName = admin.Run("show --name Ann");
    ASSERT_EQ(byName.size(), 1u) << byName;
    // A search by name answers with an array, a lookup by id with the one object; both must
    // describe the player identically.
    EXPECT_EQ(byName[0], admin.Run("show " + ann));
    EXPECT_EQ(byName[0]["device"]["id"], annDevice);
    EXPECT_EQ(byName[0]["boards"][BoardId]["rank"], 1);
    EXPECT_TRUE(admin.Run("show nobody-at-all").is_null());

    // Revoked: the token the device held is refused; the game signs in again and plays on.
    GamedTest::Reply token = signIn();
    ASSERT_EQ(token.Status, 200);
    EXPECT_EQ(admin.Run("revoke " + ann)["generation"], 1);
    // This token was issued before the revocation, so its generation is out of date.
    EXPECT_EQ(Call(*client, "GET", "/v1/saves/slot", token.Body["token"]).Status, 401);
    // Played with no ads: the value of 6 shows that revoking ends sessions but leaves the score
    // alone.
    EXPECT_EQ(Play(service, folder.Path(), "Ann", 0)["PlayerScore"]["value"], 6);

    // Removed from the board: the others see it gone.
    EXPECT_EQ(admin.Run(std::string("remove-entry ") + BoardId + " " + ann)["removed"], true);
    json bobSees = Play(service, folder.Path(), "Bob", 0);
    EXPECT_EQ(bobSees["PlayerScore"]["rank"], 1);
    EXPECT_EQ(bobSees["CurrentUsersCount"], 1);

    // Banned: the device signs in no more, and its entry made meanwhile is gone too.
    ASSERT_EQ(Play(service, folder.Path(), "Ann", 1)["PlayerScore"]["rank"], 1);
    // The ban is given only the device id and has to find the player and the boards by itself.
    // Ann's game was played just before so that there is an entry to remove.
    json banned = admin.Run("ban-device " + annDevice);
    EXPECT_EQ(banned["playerId"], ann);
    EXPECT_EQ(banned["entriesRemoved"], json::array({BoardId}));
    EXPECT_EQ(signIn().Status, 403);
    EXPECT_TRUE(Play(service, folder.Path(), "Ann", 0)["PlayerScore"].is_null());
    EXPECT_EQ(Play(service, folder.Path(), "Bob", 0)["PlayerScore"]["rank"], 1);
    EXPECT_TRUE(admin.Run("ban-device no-such-device").is_null());

    json log = admin.Run("log 10");
    // At least four, since only the newest four entries are examined.
    ASSERT_GE(log.size(), 4u) << log;
    EXPECT_EQ(log[0]["action"], "ban-device"); // newest first; the unknown device was logged too
    EXPECT_EQ(log[1]["action"], "ban-device");
    EXPECT_EQ(log[2]["action"], "remove-entry");
    EXPECT_EQ(log[3]["action"], "revoke");
    EXPECT_EQ(log[3]["operator"], "tester");
    EXPECT_NE(admin.Log().find("admin: "), std::string::npos);
}

} // namespace
