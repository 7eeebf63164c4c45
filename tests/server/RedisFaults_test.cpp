#include "server/LocalGameService.h"
#include "server/RedisRouter.h"
#include "server/WriteLoad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using GamedTest::LocalGameService;
using GamedTest::WriteLoad;

constexpr const char* LoadConfig =
    R"({"requestsPerMinute": 100000000, "boardRequestsPerMinute": 100000000, "boards": {"load": {"limitRise": false}}})";

// Status -> count, of the answers to requests begun at `from` or later and answered before `to`.
std::map<int, int> Statuses(const std::vector<WriteLoad::Answer>& answers, WriteLoad::Clock::time_point from = {},
                            WriteLoad::Clock::time_point to = WriteLoad::Clock::time_point::max()) {
    std::map<int, int> counts;
    for (const auto& answer : answers)
        if (answer.Start >= from && answer.End < to) ++counts[answer.Status];
    return counts;
}

int ConnectedClients(const LocalGameService& service) {
    std::string info = service.Redis({"INFO", "clients"}).at(0);
    std::size_t at = info.find("connected_clients:");
    return std::stoi(info.substr(at + 18));
}

TEST(RedisFaults, ConnectionsRedisClosesAreOpenedAgainWithoutA503) {
    REQUIRE_SERVICE();
    LocalGameService service(LoadConfig);
    WriteLoad load(service, 8, "load");
    load.RunFor(300ms);

    // Idle timeout: Redis drops every connection of the gamed's loops while they wait.
    service.Redis({"CONFIG", "SET", "timeout", "1"});
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ConnectedClients(service) > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(ConnectedClients(service), 1) << "Redis kept the idle connections";
    service.Redis({"CONFIG", "SET", "timeout", "0"});
    load.Start();
    std::this_thread::sleep_for(300ms);

    // Kills under load land between batches and inside them, after a call ran and before its reply.
    int killed = 0;
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(100ms);
        killed += std::stoi(service.Redis({"CLIENT", "KILL", "TYPE", "normal"}).at(0));
    }
    std::this_thread::sleep_for(100ms);
    load.Stop();
    EXPECT_GT(killed, 0);

    auto statuses = Statuses(load.Answers());
    EXPECT_EQ(statuses.size(), 1u) << "answers other than 200: " << testing::PrintToString(statuses);
    EXPECT_GT(statuses[200], 100);
    load.ExpectEveryAcknowledgedWriteKept();
}

TEST(RedisFaults, RestartedRedisIsServedAgainWithoutA503OnceItAnswers) {
    REQUIRE_SERVICE();
    LocalGameService service(LoadConfig);
    WriteLoad load(service, 6, "load");
    load.Start();
    std::this_thread::sleep_for(300ms);
    auto down = WriteLoad::Clock::now();
    service.RestartRedis(500ms);
    auto up = WriteLoad::Clock::now();
    std::this_thread::sleep_for(700ms);
    load.Stop();

    auto answers = load.Answers();
    auto before = Statuses(answers, {}, down);
    EXPECT_EQ(before.size(), 1u) << testing::PrintToString(before);
    EXPECT_GT(Statuses(answers, down, up)[503], 0) << "the outage went unnoticed";
    // A loop that failed to connect just before Redis came back waits RetryInterval before trying again.
    auto after = Statuses(answers, up + Gamed::RedisRouter::RetryInterval);
    EXPECT_EQ(after.size(), 1u) << "answers other than 200 after the restart: " << testing::PrintToString(after);
    EXPECT_GT(after[200], 50);

    // A restart while the gamed is idle: its connections are closed and its scripts gone when it next calls.
    service.RestartRedis(100ms);
    auto restarted = WriteLoad::Clock::now();
    load.RunFor(300ms);
    auto idle = Statuses(load.Answers(), restarted);
    EXPECT_EQ(idle.size(), 1u) << "answers other than 200 after an idle restart: " << testing::PrintToString(idle);
    load.ExpectEveryAcknowledgedWriteKept();
}

// A commit whose answer was lost is sent again by the gamed: it must not turn into a conflict with itself.
TEST(RedisFaults, CommitSentTwiceIsCommittedOnce) {
    REQUIRE_SERVICE();
    LocalGameService service;
    auto client = service.Client();
    GamedTest::Player ann = GamedTest::SignIn(*client, "device-ann", "Ann");
    nlohmann::json commit = {{"data", "b25jZQ=="}, {"playedTimeMs", 5000}, {"version", 0}, {"description", "d"}};
    auto first = GamedTest::Call(*client, "PUT", "/v1/saves/slot", ann.Token, commit);
    auto again = GamedTest::Call(*client, "PUT", "/v1/saves/slot", ann.Token, commit);
    ASSERT_EQ(first.Status, 200);
    EXPECT_EQ(again.Status, 200) << again.Body;
    EXPECT_EQ(again.Body, first.Body);
    // Anything else based on the old version is still a conflict.
    commit["description"] = "other";
    EXPECT_EQ(GamedTest::Call(*client, "PUT", "/v1/saves/slot", ann.Token, commit).Status, 409);
}

} // namespace
