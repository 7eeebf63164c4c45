// Load test of the game-service server on loopback: its own Redis (one redis-server, or a cluster of
// three masters with a replica each) and brevantolmirade-gamed, a board seeded with a million players,
// then a bounded mix of score submissions and page loads, next to what redis-benchmark reaches for the
// same scripts. Skips when the server is not built.
#include "support/ChildProcess.h"
#include "support/HttpClient.h"
#include "support/LocalRedisCluster.h"
#include "support/LocalServers.h"
#include "support/RedisClient.h"
#include "support/TempFolder.h"

#ifdef BREV_BENCH_GAMED_CORE
#include "server/LeaderboardStore.h"
#include "server/PlayerRecord.h"
#include "server/RedisRouter.h"
#include "server/RequestLimit.h"
#include "server/ServerConfig.h"
#include "server/SessionTokens.h"
#endif

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The config text in RunLoad spells this name out again as its "boards" entry, and the two must
// stay equal: RunFloor looks up the limits by this constant.
constexpr const char* Board = "load";
// Sets the number of players, of load threads in both runs and of redis-benchmark's clients, so
// that the three sets of figures compare at equal concurrency.
constexpr int Connections = 32;
// Event-loop threads of the server under test.
constexpr int GamedLoops = 3;
constexpr int PageRows = 10;
// One budget for all threads together, not for each: 300,000 over 32 connections is about 9,375
// each. A run ends at this count or at MaxLoadTime, whichever comes first.
constexpr std::int64_t MaxRequests = 300'000;
constexpr auto MaxLoadTime = std::chrono::seconds(10);
// Redis serves nothing else while a script runs, so the seeding is cut into several calls: a
// million players take 20 of them.
constexpr std::int64_t SeedChunk = 50'000;
constexpr auto RedisBenchmarkTimeout = std::chrono::minutes(5);
// Long enough that a loaded machine's stalls never look like a dead master.
constexpr int ClusterNodeTimeoutMs = 5000;

// Where the gamed's Redis lives: state.range(1).
enum Topology { OneRedis = 0, ClusterWaiting = 1, ClusterNotWaiting = 2 };

// Returns the first executable match, trying the folders of PATH in order and then /usr/bin and
// /usr/sbin, which a user's PATH may leave out.
std::optional<fs::path> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // A std::string must not be built from a null pointer, so an unset PATH becomes an empty text.
    // The empty piece this leaves before the first colon is dropped in the loop.
    std::stringstream dirs(std::string(path ? path : "") + ":/usr/bin:/usr/sbin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return fs::path(dir) / name;
    return std::nullopt;
}

// Seeds entries in the server's documented key layout: every score 0, member = inverted value,
// arrival sequence, player id.
constexpr const char* SeedScript = R"lua(
local from, to = tonumber(ARGV[1]), tonumber(ARGV[2])
for i = from, to - 1 do
  local value = (i * 7919) % 1000000 * 2
  local player = string.format('seed%028d', i)
  local member = string.format('%08x%08x%08x%08x', 2147483647, 4294967295 - value, 0, i + 1) .. player
  redis.call('ZADD', KEYS[1], 0, member)
  redis.call('HSET', KEYS[2], player, member)
  redis.call('HSET', KEYS[3], player, 'Seed ' .. i)
end
redis.call('SET', KEYS[4], to)
return to
)lua";

// BoardKey("z") gives gs:lb:{load}:z. Redis Cluster hashes just the part in braces, so the board's
// keys share one slot and one master, which a script taking several of them needs.
std::string BoardKey(const char* suffix) { return std::string("gs:lb:{") + Board + "}:" + suffix; }

// Needs its input sorted in ascending order already. The index is rounded down, without
// interpolation: for 32 values and a fraction of 0.99 it is 0.99 * 31 = 30.69, so element 30. An
// empty list gives 0.
double Percentile(std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

// Zeros stand for a run whose output held no usable figures; RunLoad tests for them before it
// divides.
struct RedisBenchmarkResult {
    double RequestsPerSecond = 0;
    double P50Ms = 0;
    double P99Ms = 0;
};

// One redis-benchmark run of one command; its CSV line gives requests/s and latency percentiles.
RedisBenchmarkResult RunRedisBenchmark(const fs::path& program, int port, const std::vector<std::string>& command,
                                       const fs::path& log) {
    // With -r, redis-benchmark replaces __rand_int__ in the command's arguments by a random number
    // below the given bound; the submission command uses this to vary its id.
    std::vector<std::string> argv = {
        program.string(), "-h", "127.0.0.1", "-p",   std::to_string(port), "-c", std::to_string(Connections), "-n",
        "100000",         "-r", "1000000",   "--csv"};
    // The command has to come after the options, since redis-benchmark takes what follows them as
    // the command to send.
    argv.insert(argv.end(), command.begin(), command.end());
    TestSupport::ChildProcess run(argv, log);
    // The log is read after the process has ended, so the figures line is complete by then.
    if (!run.Wait(RedisBenchmarkTimeout)) throw std::runtime_error("redis-benchmark did not finish");
    std::istringstream lines(TestSupport::ReadText(log));
    std::string line, last;
    // Data lines start with a quote, which passes over blank lines and plain messages, and the
    // heading is told apart by its "rps" column. If several data lines remain, the last one
    // counts.
    while (std::getline(lines, line))
        if (!line.empty() && line[0] == '"' && line.find("rps") == std::string::npos) last = line;
    std::vector<double> fields;
    std::stringstream cells(last);
    std::string cell;
    while (std::getline(cells, cell, ',')) {
        cell.erase(std::remove(cell.begin(), cell.end(), '"'), cell.end());
        // The first cell is the test's name, not a number. Pushing 0 for it, rather than skipping
        // it, keeps the later columns at their places.
        try {
            fields.push_back(std::stod(cell));
        } catch (const std::exception&) {
            fields.push_back(0);
        }
    }
    // "test","rps","avg","min","p50","p95","p99","max"
    if (fields.size() < 7) return {};
    return {fields[1], fields[4], fields[6]};
}

// Given to the gamed at its start and used again by RunFloor to verify the tokens the gamed
// issued, so both must use this one constant.
constexpr const char* GamedSecret = "load-test-secret-0123456789abcdef0123456789";

struct LoadPlayer {
    std::string Token, Id;
    // The score last sent for this player. Seeded values are the even numbers from 0 to 1,999,998,
    // so this start lies in the middle. Both load runs raise it in place, and the second goes on
    // from where the first stopped.
    std::int64_t Value = 1'000'000;
};

struct FloorFigures {
    double PerSecond = 0, P50Micros = 0, P99Micros = 0;
    std::int64_t Failures = 0;
    // Tells a run that measured nothing from one that was never made; RunLoad leaves out the floor
    // counters while it is false.
    bool Ran = false;
};

#ifdef BREV_BENCH_GAMED_CORE
// The floor: the gamed's own calls for each request (a submission's answer asked for, the board's
// script, the answer kept; a page's one script), built by the gamed's code from each player's token
// and sent straight to Redis by EVALSHA with the gamed's Redis client, one request at a time on each
// of the same number of connections. Submissions are real rises with fresh ids, as through the gamed.
FloorFigures RunFloor(const std::string& seeds, const std::string& configText, std::vector<LoadPlayer>& players) {
    using namespace Gamed;
    // Parsed from the very text the gamed was started with, so limits, replica waiting and token
    // lifetime are the same in both runs.
    const ServerConfig config = ServerConfig::Parse(configText);
    const LeaderboardStore boards(config);
    const SessionTokens tokens(GamedSecret, std::chrono::seconds(config.TokenLifetimeSeconds));
    const BoardLimits limits = *config.LimitsFor(Board);
    std::vector<RedisAddress> addresses;
    std::stringstream list(seeds);
    for (std::string seed; std::getline(list, seed, ',');) {
        std::size_t colon = seed.rfind(':');
        addresses.push_back({seed.substr(0, colon), std::stoi(seed.substr(colon + 1))});
    }
    // Token checks get wall-clock milliseconds since the epoch, while the timings use the steady
    // Clock, which does not jump when the system time is set.
    auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Each thread appends to its own list, so no lock is needed; the lists are merged after the
    // threads have been joined.
    std::vector<std::vector<double>> latency(players.size());
    std::atomic<std::int64_t> issued = 0, failures = 0;
    auto start = Clock::now();
    auto deadline = start + MaxLoadTime;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < players.size(); ++t)
        threads.emplace_back([&, t] {
            // An exception leaving a thread's function would end the whole program. One thrown
            // here during setup counts as a single failure, and this thread then sends nothing.
            try {
                RedisRouter router(
                    addresses, RedisRouterOptions{.AckReplicas = config.WriteReplicas,
                                                  .AckTimeout = std::chrono::milliseconds(config.WriteReplicaTimeoutMs),
                                                  .Home = {}});
                router.Discover();
                // Runs a single call and turns an error reply into an exception, so the loop below
                // has one way to notice a failure. The reply is moved out explicitly because an
                // array element is not moved on return by itself.
                auto run = [&](const RedisCall& call) {
                    const RedisCall* calls[] = {&call};
                    RedisValue replies[1];
                    router.Run(calls, replies);
                    if (replies[0].IsError()) throw RedisError(replies[0].Text);
                    RequestLimit::Check(replies[0]);
                    return std::move(replies[0]);
                };
                LoadPlayer& player = players[t];
                const Session session = tokens.Verify(player.Token, nowMs());
                const SessionCheck own = PlayerRecord::Check(session);
                const SessionCheck onBoard = PlayerRecord::BoardCheck(Board, session);
                const RequestLimit budget = RequestLimit::ForBoard(Board, session.PlayerId, config.RequestsPerMinute);
                // fetch_add returns the count before the addition, so exactly MaxRequests tickets
                // pass the first test across all threads. The deadline is looked at between
                // requests: one already under way is finished, and the run may end slightly late.
                for (std::int64_t n = 0; issued.fetch_add(1) < MaxRequests && Clock::now() < deadline; ++n) {
                    auto begin = Clock::now();
                    try {
                        if (n % 2 == 0) {
                            // Each submission has to beat the player's best, or SubmitReply does
                            // not report an improvement and the request counts as failed.
                            player.Value += 2;
                            // The "f" keeps these ids apart from the "s" ids and "first" that the
                            // same players already used through the gamed; a repeated id would be
                            // answered as a replay.
                            const std::string id = "f" + std::to_string(n);
                            // The three calls depend on each other: ask whether the id already has
                            // an answer, apply the score, then keep the reply of that step under
                            // the id. Their round trips are timed together as one submission.
                            RedisValue prior = run(LeaderboardStore::AskAnswerCall(own, Board, session.PlayerId, id));
                            if (prior.At(0).AsText() == "replay") throw RedisError("a fresh id came back as a replay");
                            RedisValue applied = run(boards.SubmitCall(budget, onBoard, Board, limits, session.PlayerId,
                                                                       session.Name, player.Value));
                            RedisValue kept = run(boards.RememberAnswerCall(own, Board, session.PlayerId, id, applied));
                            if (!LeaderboardStore::SubmitReply(kept, player.Value).Improved)
                                throw RedisError("a rise was not applied");
                        } else {
                            LeaderboardStore::PageReply(run(LeaderboardStore::PageCall(
                                                            budget, onBoard, Board, session.PlayerId, PageRows, false)),
                                                        session.PlayerId);
                        }
                    } catch (const std::exception&) {
                        // The loop goes on after a failed request, and the time it took is still
                        // recorded below, so failed requests are part of the rate and the
                        // percentiles.
                        ++failures;
                    }
                    latency[t].push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
                }
            } catch (const std::exception&) {
                ++failures;
            }
        });
    for (auto& thread : threads) thread.join();
    // Measured from before the threads were created, so connecting and checking the tokens are
    // included in the time the rate is divided by.
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& each : latency) all.insert(all.end(), each.begin(), each.end());
    std::sort(all.begin(), all.end());
    return {static_cast<double>(all.size()) / seconds, Percentile(all, 0.50), Percentile(all, 0.99), failures.load(),
            true};
}
#else
// Stands in when the server's code is not compiled into the benchmark. It has the same signature
// and leaves Ran false, so RunLoad needs no conditional code.
FloorFigures RunFloor(const std::string&, const std::string&, std::vector<LoadPlayer>&) { return {}; }
#endif

// Runs one load case in a fixed order: start Redis and the gamed, seed the board, sign the players
// in, check the entry count, drive the gamed over HTTP, then repeat the mix through RunFloor, and
// for the single Redis also run redis-benchmark. The later stages reuse the board and the players'
// raised scores, so they cannot be moved before the HTTP load. Exceptions are left to
// BM_GamedLoad.
void RunLoad(benchmark::State& state) {
    const std::int64_t seeded = state.range(0);
    const auto topology = static_cast<Topology>(state.range(1));
    // The link names the running benchmark itself, and the gamed is expected in the same folder,
    // whatever the working directory is.
    fs::path self = fs::read_symlink("/proc/self/exe");
    fs::path gamedProgram = self.parent_path() / "brevantolmirade-gamed";
    auto redisServer = FindProgram("redis-server");
    auto redisBenchmark = FindProgram("redis-benchmark");
    auto redisCli = FindProgram("redis-cli");
    // Derived from the path of this source at compile time: bench/GamedLoadBench.cpp leads to
    // server/lua beside bench. If the scripts are not there at run time, just the redis-benchmark
    // comparison is left out.
    fs::path luaFolder = fs::path(__FILE__).parent_path().parent_path() / "server" / "lua";
    if (!fs::exists(gamedProgram) || !redisServer || (topology != OneRedis && !redisCli)) {
        state.SkipWithError("brevantolmirade-gamed is not built or redis-server / redis-cli is not installed "
                            "(scripts/deps.sh server, then rebuild)");
        return;
    }

    // Declared before the servers because locals are destroyed in reverse order: the folder with
    // their config and logs outlives them, and the gamed goes before its Redis.
    TestSupport::TempFolder scratch;
    const fs::path& folder = scratch.Path();
    // One of these two is filled, depending on the topology. They live at function scope so that
    // the servers outlast the branch that starts them.
    std::optional<TestSupport::LocalServer> redis;
    std::optional<TestSupport::LocalRedisCluster> cluster;
    std::string seeds;
    // The node that holds the board: seeded directly, and the one redis-benchmark loads.
    int redisPort = 0;
    // Borrowed pointers into redis or cluster, kept for summing CPU time; they stay valid as long
    // as those two are neither reset nor moved.
    std::vector<TestSupport::ChildProcess*> redisProcesses;
    if (topology == OneRedis) {
        redis = TestSupport::StartRedis(*redisServer, folder);
        redisPort = redis->Port;
        seeds = "127.0.0.1:" + std::to_string(redisPort);
        redisProcesses.push_back(redis->Process.get());
    } else {
        cluster.emplace(*redisServer, *redisCli, 3, 1, ClusterNodeTimeoutMs);
        // Any key of the board would name the same master, as they share a hash tag.
        redisPort = cluster->MasterOf(BoardKey("z"));
        seeds = cluster->Seeds();
        for (int port : cluster->Ports()) redisProcesses.push_back(&cluster->Node(port));
    }
    // The request limits are set far above the 300,000 requests of a run, so the load measures the
    // server rather than its refusals. writeReplicas is 0 for ClusterNotWaiting and 1 for the
    // other two topologies.
    const std::string configText =
        R"({"requestsPerMinute": 100000000, "boardRequestsPerMinute": 100000000, "signInsPerMinute": 100000000,
            "newAccountsPerAddressPerHour": 100000000, "newAccountsPerMinute": 100000000, "writeReplicas": )" +
        std::to_string(topology == ClusterNotWaiting ? 0 : 1) +
        R"(, "boards": {"load": {"pointsPerAd": 2, "adsPerMinute": 1000000, "burstAds": 1000000}}})";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the gamed is started with it.
    std::ofstream(folder / "gamed.json") << configText;
    const TestSupport::LocalServer gamed = TestSupport::StartGamed(
        gamedProgram, 0,
        {"--redis", seeds, "--config", (folder / "gamed.json").string(), "--threads", std::to_string(GamedLoops)},
        folder / "gamed.log", GamedSecret);
    auto redisCpuSeconds = [&] {
        double seconds = 0;
        for (auto* process : redisProcesses) seconds += process->CpuSeconds();
        return seconds;
    };
    const int port = gamed.Port;

    // The seeded million, then the load's own players in the middle of the board.
    TestSupport::RedisClient resp(redisPort);
    // Each call seeds the half-open range from `from` up to the smaller of seeded and from +
    // SeedChunk, so ranges neither overlap nor leave gaps. The "4" says how many of the following
    // arguments are keys; the last two reach the script as ARGV. The calls go straight to the
    // board's master, so no redirect has to be followed.
    for (std::int64_t from = 0; from < seeded; from += SeedChunk)
        resp.Checked({"EVAL", SeedScript, "4", BoardKey("z"), BoardKey("m"), BoardKey("n"), BoardKey("seq"),
                      std::to_string(from), std::to_string(std::min(seeded, from + SeedChunk))});
    // The replica applies the seeding after its master: the load starts once it has all of it.
    if (cluster) resp.Checked({"WAIT", "1", "120000"});
    using Player = LoadPlayer;
    std::vector<Player> players(Connections);
    {
        // One connection signs all the players in, one after another; the enclosing block closes
        // it before the load begins.
        TestSupport::HttpClient http(port);
        for (int i = 0; i < Connections; ++i) {
            // A device id of its own makes each of the 32 a separate player, which the entry count
            // below relies on.
            nlohmann::json body = {{"deviceId", "load-device-" + std::to_string(i)},
                                   {"deviceSecret", "load-device-secret-0123456789"},
                                   {"name", "Load " + std::to_string(i)}};
            auto signIn = http.Send("POST", "/v1/auth/device", "", body.dump());
            if (signIn.Status != 200)
                throw std::runtime_error("sign-in failed: " + signIn.Body +
                                         "; the gamed says: " + gamed.Process->Log());
            auto reply = nlohmann::json::parse(signIn.Body);
            players[i].Token = reply["token"];
            players[i].Id = reply["playerId"];
            // Puts the player on the board at the starting value, so that page requests have a
            // place to centre on and the load's submissions are rises of an existing score.
            nlohmann::json first = {{"value", players[i].Value}, {"submissionId", "first"}};
            auto submitted =
                http.Send("POST", std::string("/v1/leaderboards/") + Board + "/scores", players[i].Token, first.dump());
            if (submitted.Status != 200) throw std::runtime_error("first submission failed: " + submitted.Body);
        }
        auto page = http.Send("GET", std::string("/v1/leaderboards/") + Board + "/around-me?rows=1", players[0].Token);
        std::int64_t count = nlohmann::json::parse(page.Body)["count"];
        // With a million seeded players the server must report 1,000,032. Any other count means
        // that it reads the board differently from how it was seeded, and the figures would
        // describe some other board.
        if (count != seeded + Connections) {
            state.SkipWithError(("seeded board has " + std::to_string(count) + " entries").c_str());
            return;
        }
    }

    std::vector<std::vector<double>> submitLatency(Connections), pageLatency(Connections);
    std::atomic<std::int64_t> issued = 0;
    std::atomic<std::int64_t> failures = 0;
    double loadSeconds = 0, gamedCpu = 0, redisCpu = 0;
    // Relies on the benchmark being registered with one iteration: issued and the latency lists
    // are not reset here, while loadSeconds and the CPU figures are overwritten by each pass.
    for (auto _ : state) {
        // CPU time is taken as a difference around the load, which keeps seeding and sign-ins out
        // of it.
        double gamedCpuBefore = gamed.Process->CpuSeconds(), redisCpuBefore = redisCpuSeconds();
        auto start = Clock::now();
        auto deadline = start + MaxLoadTime;
        std::vector<std::thread> threads;
        for (int t = 0; t < Connections; ++t)
            threads.emplace_back([&, t] {
                // Unlike in RunFloor, an exception here ends this thread's share of the load and
                // counts as one failure; the other threads go on and use up the remaining
                // requests.
                try {
                    TestSupport::HttpClient http(port);
                    Player& player = players[t];
                    const std::string scores = std::string("/v1/leaderboards/") + Board + "/scores";
                    const std::string page =
                        std::string("/v1/leaderboards/") + Board + "/around-me?rows=" + std::to_string(PageRows);
                    for (std::int64_t n = 0; issued.fetch_add(1) < MaxRequests && Clock::now() < deadline; ++n) {
                        // Each connection alternates, beginning with a submission, which gives the
                        // even mix that RunFloor and the ceiling estimate assume.
                        bool submit = n % 2 == 0;
                        auto begin = Clock::now();
                        int status;
                        if (submit) {
                            player.Value += 2;
                            // The first body of each player is
                            // {"value":1000002,"submissionId":"s0"}. The id grows with n, so none
                            // is repeated on a connection.
                            std::string body = R"({"value":)" + std::to_string(player.Value) + R"(,"submissionId":"s)" +
                                               std::to_string(n) + "\"}";
                            status = http.Send("POST", scores, player.Token, body).Status;
                        } else {
                            status = http.Send("GET", page, player.Token).Status;
                        }
                        double micros = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
                        (submit ? submitLatency : pageLatency)[t].push_back(micros);
                        // A refused request still has its latency recorded and counts towards the
                        // rate, so the rates are to be read together with the failures counter.
                        if (status != 200) ++failures;
                    }
                } catch (const std::exception&) {
                    ++failures;
                }
            });
        for (auto& thread : threads) thread.join();
        loadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        gamedCpu = gamed.Process->CpuSeconds() - gamedCpuBefore;
        redisCpu = redisCpuSeconds() - redisCpuBefore;
        // The benchmark is registered with manual time, so this value, not the time spent in the
        // loop, is what gets reported.
        state.SetIterationTime(loadSeconds);
    }

    std::vector<double> all, submits, pages;
    for (int t = 0; t < Connections; ++t) {
        submits.insert(submits.end(), submitLatency[t].begin(), submitLatency[t].end());
        pages.insert(pages.end(), pageLatency[t].begin(), pageLatency[t].end());
    }
    all = submits;
    all.insert(all.end(), pages.begin(), pages.end());
    // Percentile needs sorted input, and joining two lists does not give a sorted one, so the
    // combined list is sorted as well.
    for (auto* list : {&all, &submits, &pages}) std::sort(list->begin(), list->end());
    const double requests = static_cast<double>(all.size());
    state.counters["req_per_s"] = requests / loadSeconds;
    state.counters["submit_per_s"] = static_cast<double>(submits.size()) / loadSeconds;
    state.counters["page_per_s"] = static_cast<double>(pages.size()) / loadSeconds;
    state.counters["p50_us"] = Percentile(all, 0.50);
    state.counters["p99_us"] = Percentile(all, 0.99);
    state.counters["submit_p50_us"] = Percentile(submits, 0.50);
    state.counters["submit_p99_us"] = Percentile(submits, 0.99);
    state.counters["page_p99_us"] = Percentile(pages, 0.99);
    // CPU seconds per second of wall time, summed over the gamed's threads: 25 CPU seconds in a
    // 10-second load are 2.5 cores. redis_cores adds up all the Redis processes listed above in
    // the same way.
    state.counters["gamed_cores"] = gamedCpu / loadSeconds;
    state.counters["req_per_gamed_core_s"] = gamedCpu > 0 ? requests / gamedCpu : 0;
    state.counters["redis_cores"] = redisCpu / loadSeconds;
    state.counters["failures"] = static_cast<double>(failures.load());

    // The same mix straight to Redis, after the gamed's run, on the same board and players.
    FloorFigures floor = RunFloor(seeds, configText, players);
    if (floor.Ran) {
        state.counters["floor_req_per_s"] = floor.PerSecond;
        state.counters["floor_p50_us"] = floor.P50Micros;
        state.counters["floor_p99_us"] = floor.P99Micros;
        state.counters["floor_failures"] = static_cast<double>(floor.Failures);
        // The share of the direct rate that is left when going through the gamed: 60,000
        // requests/s against a floor of 80,000 gives 0.75.
        state.counters["gamed_of_floor"] = floor.PerSecond > 0 ? requests / loadSeconds / floor.PerSecond : 0;
    }

    // The scripts behind one request, straight at Redis from the same number of connections: the
    // ceiling of the one node that holds the board, the same whatever the topology.
    if (topology != OneRedis) return;
    if (!redisBenchmark || !fs::exists(luaFolder / "AroundPlayer.lua")) {
        state.SetLabel("redis-benchmark or server/lua not found: no comparison");
        return;
    }
    // The server sends each script behind the request counter of RateLimit.lua.
    const std::string prefix = TestSupport::ReadText(luaFolder / "RateLimit.lua");
    // SCRIPT LOAD stores the script and answers with its SHA1, by which EVALSHA calls it. The hash
    // covers the joined text, so the prefix has to be added before loading.
    std::string pageSha =
        resp.Checked({"SCRIPT", "LOAD", prefix + TestSupport::ReadText(luaFolder / "AroundPlayer.lua")}).Text;
    std::string submitSha =
        resp.Checked({"SCRIPT", "LOAD", prefix + TestSupport::ReadText(luaFolder / "SubmitScore.lua")}).Text;
    const Player& probe = players[0];
    const std::string counter = BoardKey("rl:") + "rb", window = "60000", budget = "1000000000";
    auto page = RunRedisBenchmark(*redisBenchmark, redisPort,
                                  {"EVALSHA", pageSha, "4", counter, BoardKey("z"), BoardKey("m"), BoardKey("n"),
                                   window, budget, probe.Id, std::to_string(PageRows), "centred"},
                                  folder / "rb-page.log");
    // A value at the player's best: the kept-score path, with a fresh submission id each time.
    char key[17];
    // Flipping the sign bit makes signed values sort correctly as unsigned ones, and inverting all
    // bits puts higher scores first. For 1,000,000 (hex f4240) the result is 7ffffffffff0bdbf, the
    // same 16 digits the seeding script writes at the start of a member. The buffer holds these
    // and the terminating zero.
    std::snprintf(key, sizeof(key), "%016llx",
                  static_cast<unsigned long long>(~(static_cast<std::uint64_t>(probe.Value) ^ 0x8000000000000000ULL)));
    // Seven keys follow the count, then the script's arguments in the order it reads them. probe
    // refers to players[0], so its Value already includes the rises made by RunFloor.
    auto submit = RunRedisBenchmark(*redisBenchmark, redisPort,
                                    {"EVALSHA",
                                     submitSha,
                                     "7",
                                     counter,
                                     BoardKey("z"),
                                     BoardKey("m"),
                                     BoardKey("n"),
                                     BoardKey("b"),
                                     BoardKey("seq"),
                                     BoardKey("sub:") + probe.Id + ":rb__rand_int__",
                                     window,
                                     budget,
                                     probe.Id,
                                     "Load 0",
                                     key,
                                     std::to_string(0x80000000u),
                                     std::to_string(probe.Value),
                                     std::to_string(probe.Value),
                                     "2",
                                     "1000000",
                                     "1000000",
                                     "600"},
                                    folder / "rb-submit.log");
    // The ceiling below averages the time per request, not the rates: 40,000 pages/s and 60,000
    // submissions/s give 1 / (0.5/40,000 + 0.5/60,000) = 48,000 per second.
    state.counters["rb_page_per_s"] = page.RequestsPerSecond;
    state.counters["rb_submit_per_s"] = submit.RequestsPerSecond;
    state.counters["rb_page_p99_us"] = page.P99Ms * 1000;
    state.counters["rb_submit_p99_us"] = submit.P99Ms * 1000;
    // Each request is one script call, half pages and half submissions.
    if (page.RequestsPerSecond > 0 && submit.RequestsPerSecond > 0)
        state.counters["rb_mix_ceiling_per_s"] = 1.0 / (0.5 / page.RequestsPerSecond + 0.5 / submit.RequestsPerSecond);
}

void BM_GamedLoad(benchmark::State& state) {
    // An exception is reported as a skipped benchmark, so the program can go on with the others.
    // By then RunLoad's locals are destroyed, its server objects among them.
    try {
        RunLoad(state);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// Resident memory of a process, from /proc, in bytes.
double ResidentBytes(pid_t pid) {
    // The line looks like "VmRSS: 2048 kB": the six characters of the label are cut off, stod
    // skips the blanks and stops at the unit, and 2048 becomes 2,097,152 bytes. A process that is
    // gone gives 0.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}

// What an idle keep-alive connection costs the gamed: state.range(0) connections each make one request
// and then stay open, idle; the gamed's resident memory before and after, per connection.
void BM_GamedIdleConnections(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    fs::path gamedProgram = fs::read_symlink("/proc/self/exe").parent_path() / "brevantolmirade-gamed";
    auto redisServer = FindProgram("redis-server");
    if (!fs::exists(gamedProgram) || !redisServer) {
        state.SkipWithError("brevantolmirade-gamed is not built or redis-server is not installed");
        return;
    }
    try {
        TestSupport::TempFolder scratch;
        const fs::path& folder = scratch.Path();
        auto redis = TestSupport::StartRedis(*redisServer, folder);
        // The idle timeout of an hour keeps the connections open until memory has been read, and
        // the connection limit leaves room for the 200 warm-up connections and the measured ones.
        std::ofstream(folder / "gamed.json") << R"({"idleTimeoutMs": 3600000, "maxConnectionsPerAddress": 0,
            "maxConnections": 100000})";
        const TestSupport::LocalServer gamed =
            TestSupport::StartGamed(gamedProgram, 0,
                                    {"--redis", "127.0.0.1:" + std::to_string(redis.Port), "--config",
                                     (folder / "gamed.json").string(), "--threads", std::to_string(GamedLoops)},
                                    folder / "gamed.log", GamedSecret);
        // HTTP/1.1 keeps a connection open unless told otherwise, so after this one request it
        // stays idle.
        const std::string request = "GET /v1/service HTTP/1.1\r\nHost: x\r\n\r\n";
        std::vector<int> sockets;
        // Opens the connections one at a time and waits for an answer on each, so the gamed has
        // accepted and served a connection before the next is made. Descriptors are collected
        // rather than closed; running out of them makes socket fail and the benchmark is skipped.
        auto open = [&](int how_many) {
            for (int i = 0; i < how_many; ++i) {
                int fd = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                address.sin_port = htons(static_cast<std::uint16_t>(gamed.Port));
                if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                    throw std::runtime_error("cannot connect to the gamed");
                sockets.push_back(fd);
                // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
                // SIGPIPE and end the benchmark program.
                send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                char answer[1024];
                if (recv(fd, answer, sizeof(answer), 0) <= 0) throw std::runtime_error("no answer from the gamed");
            }
        };
        // Each loop's own buffers come with its first connections.
        open(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        double before = ResidentBytes(gamed.Process->Pid());
        for (auto _ : state) {
            open(count);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        // Read while the sockets are still open; closing them first would let the gamed give up
        // the very state being measured.
        double after = ResidentBytes(gamed.Process->Pid());
        for (int fd : sockets) close(fd);
        state.counters["rss_before_kib"] = before / 1024;
        state.counters["rss_after_kib"] = after / 1024;
        // The warm-up connections are already part of `before`, so the growth is divided by count
        // alone: 51,200,000 bytes over 5,000 connections are 10,240 each.
        state.counters["bytes_per_idle_connection"] = (after - before) / count;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
// A single iteration is needed: another pass would open count more connections, while the growth
// is divided by count just once.
BENCHMARK(BM_GamedIdleConnections)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

// Second argument: 0 one Redis, 1 the cluster with writes waiting for a replica, 2 the cluster without.
BENCHMARK(BM_GamedLoad)
    ->Args({1'000'000, OneRedis})
    ->Args({1'000'000, ClusterWaiting})
    ->Args({1'000'000, ClusterNotWaiting})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
