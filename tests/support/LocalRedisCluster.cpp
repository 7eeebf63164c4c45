/*
 * Builds a Redis Cluster out of separate server processes and answers questions about its current
 * layout. The constructor starts every node, has redis-cli join them, and then polls until the
 * layout is complete. Later lookups keep no roles in memory: each asks a running node afresh, so
 * the answers follow a failover once that node has learned of it. Only the ports and processes in
 * nodes are fixed after construction.
 */
#include "support/LocalRedisCluster.h"

#include "support/Loopback.h"
#include "support/RedisClient.h"

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace TestSupport {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Redis Cluster divides its keys over exactly this many hash slots.
constexpr int SlotCount = 16384;
// Applies to each port attempt, so one node may take up to 5 times 20 seconds before StartNode
// gives up.
constexpr auto StartTimeout = 20s;
// Used twice in a row, once for redis-cli and once for WaitReady, each with the full time.
constexpr auto ReadyTimeout = 30s;
constexpr int PortAttempts = 5;

} // namespace

LocalRedisCluster::LocalRedisCluster(const std::filesystem::path& redisServer, const std::filesystem::path& redisCli,
                                     int masters, int replicasPerMaster, int nodeTimeoutMs) {
    // Three masters with one replica each make 3 * (1 + 1) = 6 nodes.
    nodes.resize(static_cast<std::size_t>(masters * (1 + replicasPerMaster)));
    for (auto& node : nodes) StartNode(node, nodeTimeoutMs, redisServer);
    // redis-cli decides which nodes become masters, so a position in nodes says nothing about a
    // role. The --cluster-yes option accepts its plan without a prompt, which nobody would answer
    // here.
    std::vector<std::string> create = {redisCli.string(), "--cluster", "create"};
    for (const auto& node : nodes) create.push_back("127.0.0.1:" + std::to_string(node.Port));
    create.insert(create.end(), {"--cluster-replicas", std::to_string(replicasPerMaster), "--cluster-yes"});
    ChildProcess cli(create, folder.Path() / "create.log");
    // Wait gives nothing on a timeout, which also differs from 0, so a hanging redis-cli fails
    // here like one that exits with an error. The destructor of cli then stops it.
    if (cli.Wait(ReadyTimeout) != 0) throw std::runtime_error("redis-cli --cluster create failed: " + cli.Log());
    WaitReady(masters, replicasPerMaster);
}

// Members go in reverse order of declaration: nodes first, which stops the servers, then the
// folder they write to.
LocalRedisCluster::~LocalRedisCluster() = default;

void LocalRedisCluster::StartNode(Member& node, int nodeTimeoutMs, const std::filesystem::path& redisServer) {
    // Ports found free can be taken before the node binds them; each try takes new ones. The cluster
    // bus gets a free port of its own rather than the client port + 10000, which may be anyone's.
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        int port = Loopback::FreePort();
        int busPort = Loopback::FreePort();
        // The first port is not held while the second is looked up, so both can be the same. Such
        // a pair still uses up one attempt.
        if (busPort == port) continue;
        // Named after the port, so an attempt on another port does not pick up the nodes.conf or
        // log of a failed one.
        std::filesystem::path dir = folder.Path() / std::to_string(port);
        std::filesystem::create_directories(dir);
        // The replication ping every second lets a fresh replica count as in sync soon (see WaitReady).
        auto process = std::make_unique<ChildProcess>(std::vector<std::string>{redisServer.string(),
                                                                               "--port",
                                                                               std::to_string(port),
                                                                               "--cluster-port",
                                                                               std::to_string(busPort),
                                                                               "--bind",
                                                                               "127.0.0.1",
                                                                               "--dir",
                                                                               dir.string(),
                                                                               "--cluster-enabled",
                                                                               "yes",
                                                                               "--cluster-config-file",
                                                                               (dir / "nodes.conf").string(),
                                                                               "--cluster-node-timeout",
                                                                               std::to_string(nodeTimeoutMs),
                                                                               "--save",
                                                                               "",
                                                                               "--appendonly",
                                                                               "no",
                                                                               "--repl-diskless-sync-delay",
                                                                               "0",
                                                                               "--repl-ping-replica-period",
                                                                               "1"},
                                                      dir / "redis.log");
        auto deadline = Clock::now() + StartTimeout;
        // Ends early when the server exits, as it does when a port was taken. The process object
        // then leaves scope and stops whatever still runs before the next attempt.
        while (process->Running() && Clock::now() < deadline) {
            if (Loopback::Accepts(port)) {
                // The member is filled in only now, so it never holds a server from a failed
                // attempt.
                node = Member{port, std::move(process)};
                return;
            }
            std::this_thread::sleep_for(5ms);
        }
    }
    throw std::runtime_error("a cluster node did not start");
}

void LocalRedisCluster::WaitReady(int masters, int replicasPerMaster) const {
    // CLUSTER SLOTS lists a replica once its master has replicated something to it (a write, or the
    // replication ping), and every node must agree that the cluster is up.
    auto deadline = Clock::now() + ReadyTimeout;
    std::string last;
    while (Clock::now() < deadline) {
        try {
            // Each element is a slot range: first slot, last slot, the master, then its replicas.
            // Only the first node is asked for the ranges; the others are asked just for their
            // cluster state.
            RedisReply slots = RedisClient(nodes[0].Port).Checked({"CLUSTER", "SLOTS"});
            std::int64_t covered = 0;
            std::set<std::int64_t> masterPorts;
            bool replicated = true;
            for (const auto& range : slots.Elements) {
                // Both ends are inclusive, hence the + 1: three ranges 0-5460, 5461-10922 and
                // 10923-16383 add up to 5461 + 5462 + 5461 = 16384.
                covered += range.At(1).AsInteger() - range.At(0).AsInteger() + 1;
                // A set, because one master can serve several ranges and must count once.
                masterPorts.insert(range.At(2).At(1).AsInteger());
                // Three elements are not replicas, so a range of 4 elements has one. One range
                // short of replicas makes the whole pass fail.
                replicated = replicated && static_cast<int>(range.Elements.size()) - 3 >= replicasPerMaster;
            }
            bool agreed = true;
            for (const auto& node : nodes)
                agreed = agreed && RedisClient(node.Port).Checked({"CLUSTER", "INFO"}).Text.find("cluster_state:ok") !=
                                       std::string::npos;
            if (covered == SlotCount && static_cast<int>(masterPorts.size()) == masters && replicated && agreed) return;
            last = "not ready yet";
        } catch (const std::exception& error) {
            // Errors are expected while nodes still settle, so they do not end the wait; the
            // latest one goes into the final message.
            last = error.what();
        }
        std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error("the cluster did not become ready: " + last);
}

std::string LocalRedisCluster::Seeds() const {
    std::string seeds;
    for (const auto& node : nodes)
        seeds += (seeds.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(node.Port);
    return seeds;
}

std::vector<int> LocalRedisCluster::Ports() const {
    std::vector<int> ports;
    // Stopped nodes are listed too, as in Seeds.
    for (const auto& node : nodes) ports.push_back(node.Port);
    return ports;
}

ChildProcess& LocalRedisCluster::Node(int port) {
    for (auto& node : nodes)
        if (node.Port == port) return *node.Process;
    throw std::runtime_error("no cluster node on port " + std::to_string(port));
}

int LocalRedisCluster::NodeOfSlot(const std::string& key, std::size_t which) const {
    // Entry `which` of the slot's range in CLUSTER SLOTS: 2 is the master, 3 on its replicas.
    for (const auto& node : nodes) {
        // A stopped node cannot answer, so the first running one is asked, and its view decides
        // the result.
        if (!node.Process->Running()) continue;
        RedisClient redis(node.Port);
        // The server computes the slot, so its own rules for hash tags in braces apply.
        std::int64_t slot = redis.Checked({"CLUSTER", "KEYSLOT", key}).AsInteger();
        for (const auto& range : redis.Checked({"CLUSTER", "SLOTS"}).Elements)
            if (range.At(0).AsInteger() <= slot && slot <= range.At(1).AsInteger())
                return static_cast<int>(range.At(which).At(1).AsInteger());
    }
    throw std::runtime_error("no live node serves the slot of " + key);
}

int LocalRedisCluster::MasterOf(const std::string& key) const { return NodeOfSlot(key, 2); }

// Needs a replica listed in the range; after a failover the former replica is the master and entry
// 3 may be absent.
int LocalRedisCluster::ReplicaOf(const std::string& key) const { return NodeOfSlot(key, 3); }

std::vector<int> LocalRedisCluster::Masters() const {
    for (const auto& node : nodes) {
        if (!node.Process->Running()) continue;
        // Merges masters that serve several ranges and returns the ports in ascending order.
        std::set<int> ports;
        for (const auto& range : RedisClient(node.Port).Checked({"CLUSTER", "SLOTS"}).Elements)
            ports.insert(static_cast<int>(range.At(2).At(1).AsInteger()));
        return {ports.begin(), ports.end()};
    }
    // Reached only when no node is running.
    return {};
}

} // namespace TestSupport
