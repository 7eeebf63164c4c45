#include "server/LocalGameService.h"
#include "server/Redis.h"
#include "server/RedisKeySlot.h"
#include "server/RedisRouter.h"
#include "server/ScoreKey.h"
#include "server/WriteLoad.h"
#include "support/LocalRedisCluster.h"
#include "support/RedisClient.h"

#include <gtest/gtest.h>

#include <csignal>

#include <atomic>
#include <mutex>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using GamedTest::LocalGameService;
using GamedTest::WriteLoad;
using TestSupport::LocalRedisCluster;

#define REQUIRE_CLUSTER()                                                                                              \
    if (!LocalGameService::Available() || !std::filesystem::exists(BREV_REDIS_CLI_PROGRAM))                            \
    GTEST_SKIP() << "redis-server, redis-cli or the gamed is missing"

LocalRedisCluster Cluster(int masters, int replicasPerMaster, int nodeTimeoutMs = 1000) {
    return LocalRedisCluster(BREV_REDIS_SERVER_PROGRAM, BREV_REDIS_CLI_PROGRAM, masters, replicasPerMaster,
                             nodeTimeoutMs);
}

// One command to one node, its reply as text; an error reply throws.
std::string Command(int port, const std::vector<std::string>& command) {
    TestSupport::RedisReply reply = TestSupport::RedisClient(port).Checked(command);
    return reply.Type == TestSupport::RedisReply::Kind::Integer ? std::to_string(reply.Integer) : reply.Text;
}

std::string Id(int port) { return Command(port, {"CLUSTER", "MYID"}); }

// One call of a script that adds one to a counter and answers the new count.
struct Increment {
    explicit Increment(std::string key) : Call{&Script(), {"1", std::move(key)}} {}
    static const Gamed::RedisScript& Script() {
        static const Gamed::RedisScript script("return redis.call('INCR', KEYS[1])", /*durable=*/true);
        return script;
    }
    Gamed::RedisCall Call;
};

long long Bump(Gamed::RedisRouter& router, const std::string& key) {
    Increment call(key);
    const Gamed::RedisCall* calls[] = {&call.Call};
    Gamed::RedisValue replies[1];
    router.Run(calls, replies);
    if (replies[0].IsError()) throw Gamed::RedisError(replies[0].Text);
    return replies[0].AsInteger();
}

TEST(RedisCluster, KeySlotsAgreeWithTheServer) {
    REQUIRE_CLUSTER();
    LocalRedisCluster cluster = Cluster(3, 0);
    int port = cluster.Masters().at(0);
    for (const char* key : {"", "a", "123456789", "gs:lb:{CgkIlP7tq8EbEAIQAQ}:z", "gs:save:{0123abcd}:slot", "{}x",
                            "x{}y{z}", "{a}{b}", "pre{tag", "pre}x{tag}", "\xff\x80{\x01}"})
        EXPECT_EQ(Gamed::RedisKeySlot(key), std::stoi(Command(port, {"CLUSTER", "KEYSLOT", key}))) << key;
}

// A slot moves from one master to another while calls keep coming: ASK while it migrates, MOVED after.
TEST(RedisCluster, CallsFollowASlotThatMoves) {
    REQUIRE_CLUSTER();
    LocalRedisCluster cluster = Cluster(3, 0);
    Gamed::RedisRouter router({{"127.0.0.1", cluster.Masters().at(0)}}, {});
    router.Discover();
    ASSERT_TRUE(router.IsCluster());
    const std::string old = "gs:test:{moving}:old", fresh = "gs:test:{moving}:new";
    int slot = Gamed::RedisKeySlot(old);
    int source = cluster.MasterOf(old);
    int target = 0;
    for (int port : cluster.Masters())
        if (port != source) target = port;
    EXPECT_EQ(Bump(router, old), 1);

    Command(target, {"CLUSTER", "SETSLOT", std::to_string(slot), "IMPORTING", Id(source)});
    Command(source, {"CLUSTER", "SETSLOT", std::to_string(slot), "MIGRATING", Id(target)});
    EXPECT_EQ(Bump(router, old), 2);   // still on the source
    EXPECT_EQ(Bump(router, fresh), 1); // not on the source: ASK sends it to the target
    Command(source, {"MIGRATE", "127.0.0.1", std::to_string(target), old, "0", "5000"});
    EXPECT_EQ(Bump(router, old), 3); // moved: ASK again

    for (int port : cluster.Masters()) Command(port, {"CLUSTER", "SETSLOT", std::to_string(slot), "NODE", Id(target)});
    EXPECT_EQ(Bump(router, old), 4); // the router's map still names the source: MOVED
    EXPECT_EQ(Bump(router, fresh), 2);
    EXPECT_EQ(cluster.MasterOf(old), target);
    EXPECT_EQ(Command(target, {"GET", old}), "4");
}

TEST(RedisCluster, KilledBoardMasterFailsOverAndEveryAcknowledgedWriteStays) {
    REQUIRE_CLUSTER();
    LocalRedisCluster cluster = Cluster(3, 1);
    // Through "*", each board request is also counted over all the player's boards: a call to the
    // player's own slot, mostly on another master than the board's.
    LocalGameService service(
        R"({"requestsPerMinute": 100000000, "boardRequestsPerMinute": 100000000, "boards": {"*": {"limitRise": false}}})",
        {}, cluster.Seeds());
    WriteLoad load(service, 12, "load");
    std::set<int> saveMasters;
    for (const auto& player : load.Players())
        saveMasters.insert(cluster.MasterOf("gs:save:{" + player.PlayerId + "}:slot"));
    EXPECT_GE(saveMasters.size(), 2u) << "the players' saves should be spread over the masters";
    const int boardMaster = cluster.MasterOf("gs:lb:{load}:z");

    // A score is acknowledged only once the board's replica has it: with the replica stopped it gets
    // 503 (though the master applied it: sent again, it is no longer a rise).
    auto client = service.Client();
    GamedTest::Player probe = GamedTest::SignIn(*client, "probe-device", "Probe");
    const int boardReplica = cluster.ReplicaOf("gs:lb:{load}:z");
    nlohmann::json score = {{"value", 2}, {"submissionId", "probe"}};
    kill(cluster.Node(boardReplica).Pid(), SIGSTOP);
    auto unreplicated = GamedTest::Call(*client, "POST", "/v1/leaderboards/load/scores", probe.Token, score);
    kill(cluster.Node(boardReplica).Pid(), SIGCONT);
    EXPECT_EQ(unreplicated.Status, 503);
    auto replayed = GamedTest::Call(*client, "POST", "/v1/leaderboards/load/scores", probe.Token, score);
    EXPECT_EQ(replayed.Status, 200);
    EXPECT_EQ(replayed.Body, (nlohmann::json{{"best", 2}, {"improved", false}, {"replayed", false}}));

    load.Start();
    std::this_thread::sleep_for(500ms);
    auto killed = WriteLoad::Clock::now();
    cluster.Node(boardMaster).Kill();
    // Answering again means a score, on the board whose master died, acknowledged after the kill.
    std::optional<WriteLoad::Clock::time_point> recovered;
    while (!recovered && WriteLoad::Clock::now() < killed + 10s) {
        std::this_thread::sleep_for(20ms);
        for (const auto& answer : load.Answers())
            if (answer.Score && answer.Status == 200 && answer.Start > killed) recovered = answer.End;
    }
    std::this_thread::sleep_for(300ms);
    load.Stop();
    ASSERT_TRUE(recovered) << "no score was acknowledged within 10 s of the master's death";
    std::cout << "[          ] scores acknowledged again "
              << std::chrono::duration_cast<std::chrono::milliseconds>(*recovered - killed).count()
              << " ms after the board's master was killed\n";

    int servedBefore = 0, failedBefore = 0, failedAfter = 0;
    for (const auto& answer : load.Answers()) {
        EXPECT_TRUE(answer.Status == 200 || answer.Status == 503) << answer.Status;
        if (answer.End < killed) ++(answer.Status == 200 ? servedBefore : failedBefore);
        if (answer.Start > killed && answer.Status == 503) ++failedAfter;
    }
    EXPECT_GT(servedBefore, 0);
    EXPECT_EQ(failedBefore, 0);
    EXPECT_GT(failedAfter, 0) << "the master's death went unnoticed";
    EXPECT_NE(cluster.MasterOf("gs:lb:{load}:z"), boardMaster);
    load.ExpectEveryAcknowledgedWriteKept();
}

// Keep-alive clients on one board, each writing a score rise then reading its page around it, as fast
// as they are answered; every answer is kept with its times.
class BoardLoad {
public:
    using Clock = std::chrono::steady_clock;
    struct Answer {
        Clock::time_point Start, End;
        int Status = 0;
    };

    BoardLoad(const LocalGameService& service, std::vector<GamedTest::Player> players, std::string board)
        : service(service), players(std::move(players)), board(std::move(board)) {}
    ~BoardLoad() { Stop(); }

    void Start() {
        for (std::size_t i = 0; i < players.size(); ++i)
            threads.emplace_back([this, i] {
                auto client = service.Client();
                for (std::int64_t round = 1; !stopping; ++round) {
                    auto start = Clock::now();
                    int status = 0;
                    try {
                        status =
                            round % 2 == 1
                                ? GamedTest::Call(*client, "POST", "/v1/leaderboards/" + board + "/scores",
                                                  players[i].Token,
                                                  {{"value", round}, {"submissionId", "r" + std::to_string(round)}})
                                      .Status
                                : GamedTest::Call(*client, "GET", "/v1/leaderboards/" + board + "/around-me?rows=3",
                                                  players[i].Token)
                                      .Status;
                    } catch (const std::exception&) {}
                    std::lock_guard guard(lock);
                    answers.push_back({start, Clock::now(), status});
                }
            });
    }
    void Stop() {
        stopping = true;
        for (auto& thread : threads) thread.join();
        threads.clear();
    }
    std::vector<Answer> Answers() const {
        std::lock_guard guard(lock);
        return answers;
    }

private:
    const LocalGameService& service;
    std::vector<GamedTest::Player> players;
    std::string board;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping = false;
    mutable std::mutex lock;
    std::vector<Answer> answers;
};

std::string ReplicationInfo(int port) { return Command(port, {"INFO", "replication"}); }

// A master stopped under load holds up the requests for its own slots only: the boards on the other
// masters go on being answered at once. It then comes back as the replica of the node that took its
// slots, with a full copy to load first: until it has, it acknowledges nothing, and no write waits for it.
TEST(RedisCluster, StoppedMasterHoldsUpOnlyItsOwnBoardsAndItsResyncFailsNoWrite) {
    REQUIRE_CLUSTER();
    // No failover of its own while the master is stopped: the test makes the one it needs.
    LocalRedisCluster cluster = Cluster(3, 1, 15000);
    LocalGameService service(R"({"requestsPerMinute": 100000000, "boardRequestsPerMinute": 100000000,
                                 "boards": {"*": {"limitRise": false}}})",
                             {}, cluster.Seeds());
    const std::string stalledBoard = "stalled";
    const int stopped = cluster.MasterOf("gs:lb:{" + stalledBoard + "}:z");
    const int replica = cluster.ReplicaOf("gs:lb:{" + stalledBoard + "}:z");
    std::string steadyBoard;
    for (int i = 0; steadyBoard.empty(); ++i)
        if (cluster.MasterOf("gs:lb:{steady" + std::to_string(i) + "}:z") != stopped)
            steadyBoard = "steady" + std::to_string(i);
    // The steady players' own keys (their submission ids, their count over all boards) are not on the
    // stopped master either.
    std::vector<GamedTest::Player> steady, stalled;
    auto client = service.Client();
    for (int i = 0; steady.size() < 8 || stalled.size() < 8; ++i) {
        GamedTest::Player player = GamedTest::SignIn(*client, "stall-device-" + std::to_string(i), "Player");
        bool clear = cluster.MasterOf("gs:rl:{" + player.PlayerId + "}") != stopped;
        if (clear && steady.size() < 8) steady.push_back(player);
        else if (stalled.size() < 8) stalled.push_back(player);
    }
    BoardLoad steadyLoad(service, steady, steadyBoard), stalledLoad(service, stalled, stalledBoard);
    steadyLoad.Start();
    stalledLoad.Start();
    std::this_thread::sleep_for(500ms);

    using Clock = BoardLoad::Clock;
    auto stop = Clock::now();
    kill(cluster.Node(stopped).Pid(), SIGSTOP);
    std::this_thread::sleep_for(4s);
    // Its replica takes its slots; a write much larger than the backlog, and a delay before each full
    // copy, make the stopped master's return a long full resync.
    Command(replica, {"CLUSTER", "FAILOVER", "TAKEOVER"});
    for (int i = 0; i < 200 && ReplicationInfo(replica).find("role:master") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(ReplicationInfo(replica).find("role:master"), std::string::npos);
    Command(replica, {"CONFIG", "SET", "repl-backlog-size", "16384"});
    Command(replica, {"CONFIG", "SET", "repl-diskless-sync-delay", "6"});
    Command(replica, {"SET", "gs:test:{" + stalledBoard + "}:filler", std::string(256 * 1024, 'x')});
    auto resumed = Clock::now();
    kill(cluster.Node(stopped).Pid(), SIGCONT);
    // Until the copy is sent (the delay above), the returning node is a replica still syncing.
    bool syncing = false;
    for (int i = 0; i < 500 && !syncing; ++i) {
        std::string info = ReplicationInfo(replica);
        syncing = info.find("slave0:") != std::string::npos && info.find("state=online") == std::string::npos;
        if (!syncing) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(syncing) << ReplicationInfo(replica);
    auto syncSeen = Clock::now();
    std::this_thread::sleep_for(2500ms);
    std::string info = ReplicationInfo(replica);
    auto syncChecked = Clock::now();
    steadyLoad.Stop();
    stalledLoad.Stop();
    ASSERT_EQ(info.find("state=online"), std::string::npos) << "the resync ended too soon to tell: " << info;

    std::vector<std::chrono::milliseconds> during;
    int steadyFailed = 0;
    for (const auto& answer : steadyLoad.Answers()) {
        if (answer.Start < stop + 100ms || answer.Start > resumed) continue;
        steadyFailed += answer.Status != 200;
        during.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(answer.End - answer.Start));
    }
    EXPECT_EQ(steadyFailed, 0);
    std::sort(during.begin(), during.end());
    ASSERT_GT(during.size(), 50u) << "the steady board was hardly answered while the master was stopped";
    std::cout << "[          ] one master stopped: " << during.size() << " answers on another master's board, p99 "
              << during[during.size() * 99 / 100].count() << " ms, slowest " << during.back().count() << " ms\n";
    // Generous for a loaded machine; a loop that waited for the stopped master took its 2 s timeout.
    EXPECT_LT(during.back(), 1000ms);

    // The stalled board's writes go to the master that took over as soon as the map says so, and none
    // fails for want of the replica that is still loading its copy.
    int writes = 0, failed = 0;
    for (const auto& answer : stalledLoad.Answers())
        if (answer.Start > syncSeen && answer.End < syncChecked) {
            failed += answer.Status != 200;
            ++writes;
        }
    EXPECT_GT(writes, 20);
    EXPECT_EQ(failed, 0) << "of " << writes << " requests while the returning replica synced";
}

// What a reshard does to one slot: the keys go over in batches of ten (redis-cli's default), then
// every master hears who serves the slot now.
void MoveSlot(const LocalRedisCluster& cluster, int slot, int source, int target) {
    const std::string number = std::to_string(slot);
    Command(target, {"CLUSTER", "SETSLOT", number, "IMPORTING", Id(source)});
    Command(source, {"CLUSTER", "SETSLOT", number, "MIGRATING", Id(target)});
    for (;;) {
        TestSupport::RedisReply keys =
            TestSupport::RedisClient(source).Checked({"CLUSTER", "GETKEYSINSLOT", number, "10"});
        if (keys.Elements.empty()) break;
        std::vector<std::string> migrate = {"MIGRATE", "127.0.0.1", std::to_string(target), "", "0", "10000", "KEYS"};
        for (const auto& key : keys.Elements) migrate.push_back(key.Text);
        TestSupport::RedisClient(source).Checked(migrate);
    }
    Command(target, {"CLUSTER", "SETSLOT", number, "NODE", Id(target)});
    for (int port : cluster.Masters())
        if (port != target) Command(port, {"CLUSTER", "SETSLOT", number, "NODE", Id(target)});
}

// A board of 100,000 players, straight into its master.
void FillBoard(int port, const std::string& board, int players) {
    Gamed::RedisConnection redis("127.0.0.1", port, std::chrono::milliseconds(20000));
    const std::string tag = "gs:lb:{" + board + "}:";
    constexpr int Batch = 1000;
    int sent = 0;
    for (int first = 0; first < players; first += Batch) {
        std::vector<std::string> z = {"ZADD", tag + "z"}, m = {"HSET", tag + "m"}, n = {"HSET", tag + "n"};
        for (int i = first; i < std::min(players, first + Batch); ++i) {
            char id[33], sequence[17];
            std::snprintf(id, sizeof id, "f%031x", i);
            std::snprintf(sequence, sizeof sequence, "%016x", i);
            std::int64_t value = 2 * (i % 5000);
            std::string member = Gamed::ScoreKey::Encode(value) + sequence + id;
            z.insert(z.end(), {"0", member});
            m.insert(m.end(), {id, member});
            n.insert(n.end(), {id, "Filler"});
        }
        for (const auto* command : {&z, &m, &n}) {
            redis.Append(std::vector<std::string_view>(command->begin(), command->end()));
            ++sent;
        }
    }
    redis.Append({"SET", tag + "seq", std::to_string(players)});
    redis.Flush();
    for (int i = 0; i <= sent; ++i)
        if (redis.ReadReply().IsError()) throw Gamed::RedisError("filling the board failed");
}

// A reshard moves a big board's slot while its players write: the calls that meet the migration
// (TRYAGAIN) are sent again within their deadline, the board's slot holds a few keys (the answers to
// submissions live in the players' slots) so the move is quick, and nothing acknowledged is lost.
TEST(RedisCluster, BigBoardsSlotMovesUnderWritesWithoutAnOutage) {
    REQUIRE_CLUSTER();
    // MIGRATE blocks the source while it copies the board: on a loaded machine longer than the 1 s
    // the other tests give a silent node, which would have the cluster fail it over.
    LocalRedisCluster cluster = Cluster(3, 0, 15000);
    LocalGameService service(
        R"({"requestsPerMinute": 100000000, "boardRequestsPerMinute": 100000000, "boards": {"big": {"limitRise": false}}})",
        {}, cluster.Seeds());
    const std::string order = "gs:lb:{big}:z";
    const int source = cluster.MasterOf(order);
    int target = 0;
    for (int port : cluster.Masters())
        if (port != source) target = port;
    FillBoard(source, "big", 100'000);
    ASSERT_EQ(Command(source, {"ZCARD", order}), "100000");

    WriteLoad load(service, 12, "big");
    load.Start();
    std::this_thread::sleep_for(500ms);
    auto moveStart = WriteLoad::Clock::now();
    MoveSlot(cluster, Gamed::RedisKeySlot(order), source, target);
    auto moveEnd = WriteLoad::Clock::now();
    std::this_thread::sleep_for(500ms);
    load.Stop();
    ASSERT_EQ(cluster.MasterOf(order), target);
    EXPECT_EQ(Command(target, {"ZCARD", order}), "100012");

    std::vector<std::chrono::milliseconds> during;
    int failed = 0;
    for (const auto& answer : load.Answers()) {
        if (answer.Status != 200) {
            ++failed;
            std::cout << "[          ] status " << answer.Status << " after "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(answer.End - answer.Start).count()
                      << " ms, "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(answer.Start - moveStart).count()
                      << " ms into the move\n";
        }
        if (answer.Score && answer.Start <= moveEnd && answer.End >= moveStart)
            during.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(answer.End - answer.Start));
    }
    std::sort(during.begin(), during.end());
    ASSERT_FALSE(during.empty());
    auto p99 = during[during.size() * 99 / 100];
    std::cout << "[          ] the slot moved in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(moveEnd - moveStart).count() << " ms; "
              << during.size() << " scores met the move, p99 " << p99.count() << " ms, slowest "
              << during.back().count() << " ms\n";
    // Calls wait for the move, whose length is the machine's (0.5 - 0.9 s here run alone). Within the
    // router's TRYAGAIN budget every write is answered; a machine so loaded that the move outlasts it
    // sees the calls that waited longest answered 503 (and sent again by the game), never lost.
    if (moveEnd - moveStart < Gamed::RedisRouter::TryAgainFor - 300ms) {
        EXPECT_EQ(failed, 0);
        EXPECT_LT(p99, Gamed::RedisRouter::TryAgainFor);
    } else {
        std::cout << "[          ] the move outlasted the TRYAGAIN budget on this machine\n";
        // A node that did not answer in time is left out for a second: let the service settle.
        auto client = service.Client();
        for (int i = 0; i < 100; ++i) {
            if (GamedTest::Call(*client, "GET", "/v1/leaderboards/big/around-me", load.Players()[0].Token).Status ==
                200)
                break;
            std::this_thread::sleep_for(50ms);
        }
    }
    load.ExpectEveryAcknowledgedWriteKept();
}

} // namespace
