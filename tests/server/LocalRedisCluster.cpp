/*
 * Builds a real Redis Cluster out of separate redis-server processes and lets tests break it.
 * Nodes are started one by one, joined by redis-cli, then polled until slots, replicas and cluster
 * state are all as asked. Questions about who serves a key go to the running nodes each time, so
 * the answers follow a failover. A node's Pid is the shared mark of life: positive while it runs,
 * -1 before its start and after Kill().
 */
#include "server/LocalRedisCluster.h"

#include "server/LocalGameService.h"
#include "server/Redis.h"
#include "server/RedisKeySlot.h"

#include <csignal>
#include <sys/wait.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace GamedTest {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Opens a new connection for each command, so nothing is left over from a node that has since died
// or been paused.
Gamed::RedisValue Ask(int port, const std::vector<std::string>& command) {
    Gamed::RedisConnection connection("127.0.0.1", port, std::chrono::milliseconds(2000));
    return connection.Command(std::vector<std::string_view>(command.begin(), command.end()));
}

}  // namespace

bool LocalRedisCluster::Available() {
    return std::filesystem::exists(BREV_REDIS_SERVER_PROGRAM) && std::filesystem::exists(BREV_REDIS_CLI_PROGRAM);
}

LocalRedisCluster::LocalRedisCluster(int masters, int replicasPerMaster, int nodeTimeoutMs)
    : folder(LocalGameService::Folder("redis-cluster")) {
    try {
        // Three masters with one replica each make 3 * (1 + 1) = 6 nodes; redis-cli decides below
        // which of them become masters.
        nodes.resize(static_cast<std::size_t>(masters * (1 + replicasPerMaster)));
        for (auto& node : nodes) StartNode(node, nodeTimeoutMs);
        std::vector<std::string> create = {BREV_REDIS_CLI_PROGRAM, "--cluster", "create"};
        for (const auto& node : nodes) create.push_back("127.0.0.1:" + std::to_string(node.Port));
        create.insert(create.end(), {"--cluster-replicas", std::to_string(replicasPerMaster), "--cluster-yes"});
        pid_t cli = Spawn(create, folder / "create.log", {});
        // WaitExit gives -1 for a process that is still running, so a redis-cli that hangs for 30
        // seconds lands here as well as one that fails. The log has to be read now, since the
        // handler below removes the folder.
        if (WaitExit(cli, 30000) != 0) {
            Terminate(cli);
            throw std::runtime_error("redis-cli --cluster create failed: " + ReadFile(folder / "create.log"));
        }
        WaitReady(masters, replicasPerMaster);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the nodes and the folder
        // are cleaned up here. The processes end first, as they write into that folder.
        for (auto& node : nodes) Terminate(node.Pid);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        throw;
    }
}

LocalRedisCluster::~LocalRedisCluster() {
    for (auto& node : nodes) Terminate(node.Pid);
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void LocalRedisCluster::StartNode(Node& node, int nodeTimeoutMs) {
    // Ports found free can be taken before the node binds them; each try takes new ones. The cluster
    // bus gets its own free port rather than the client port + 10000, which may be anyone's.
    for (int attempt = 0; attempt < 5; ++attempt) {
        int port = FreePort();
        int busPort = FreePort();
        if (busPort == port) continue;
        std::filesystem::path dir = folder / std::to_string(port);
        std::filesystem::create_directories(dir);
        // Nodes keep no data on disk, so what a killed master held survives only on its replicas.
        // The sync delay of 0 lets replicas start copying at once instead of waiting for others to
        // join.
        pid_t pid = Spawn({BREV_REDIS_SERVER_PROGRAM, "--port", std::to_string(port), "--cluster-port",
                           std::to_string(busPort), "--bind", "127.0.0.1", "--dir", dir.string(), "--cluster-enabled",
                           "yes", "--cluster-config-file", (dir / "nodes.conf").string(), "--cluster-node-timeout",
                           std::to_string(nodeTimeoutMs), "--save", "", "--appendonly", "no",
                           "--repl-diskless-sync-delay", "0", "--repl-ping-replica-period", "1"},
                          dir / "redis.log", {});
        // The wait ends early if the process exits, for instance because its port was taken, so a
        // failed try does not cost the full 20 seconds.
        auto deadline = Clock::now() + 20s;
        while (Clock::now() < deadline && WaitExit(pid, 0) == -1 && !Accepts(port)) std::this_thread::sleep_for(5ms);
        if (Accepts(port)) {
            // Stored only once the node accepts connections; a failed try leaves the entry as it
            // was.
            node = Node{port, pid};
            return;
        }
        Terminate(pid);
    }
    throw std::runtime_error("a cluster node did not start");
}

void LocalRedisCluster::WaitReady(int masters, int replicasPerMaster) const {
    // Replicas count in CLUSTER SLOTS only once their master has replicated something to them (a write, or
    // the replication ping, every second here), and every node must agree.
    auto deadline = Clock::now() + 30s;
    // Keeps the latest reason for waiting, so that the final exception can name it.
    std::string last;
    while (Clock::now() < deadline) {
        try {
            Gamed::RedisValue slots = Ask(nodes[0].Port, {"CLUSTER", "SLOTS"});
            long long covered = 0;
            std::set<long long> masterPorts;
            bool replicated = true;
            // Each range is an array: first slot, last slot, the master, then its replicas. A node
            // is itself an array with its port at index 1.
            for (const auto& range : slots.Elements) {
                // Both ends are inclusive, hence the + 1: slots 0 to 5460 are 5461 slots. Three
                // masters with 5461, 5462 and 5461 slots cover all 16384.
                covered += range.At(1).AsInteger() - range.At(0).AsInteger() + 1;
                // A set, because one master may serve several ranges.
                masterPorts.insert(range.At(2).At(1).AsInteger());
                // The 3 stands for first slot, last slot and master. A range with one replica has
                // 4 elements, and 4 - 3 = 1 satisfies replicasPerMaster = 1; a single range that
                // falls short keeps the wait going.
                replicated = replicated && static_cast<int>(range.Elements.size()) - 3 >= replicasPerMaster;
            }
            bool agreed = true;
            for (const auto& node : nodes)
                agreed = agreed && Ask(node.Port, {"CLUSTER", "INFO"}).Text.find("cluster_state:ok") != std::string::npos;
            if (covered == Gamed::RedisSlotCount && static_cast<int>(masterPorts.size()) == masters && replicated && agreed)
                return;
            last = "not ready yet";
        } catch (const Gamed::RedisError& error) {
            last = error.what();
        }
        std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error("the cluster did not become ready: " + last);
}

std::string LocalRedisCluster::Seeds() const {
    std::string seeds;
    // Nodes that were killed keep their Port and are still listed.
    for (const auto& node : nodes) seeds += (seeds.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(node.Port);
    return seeds;
}

namespace {

// Entry `which` of the key's slot range in CLUSTER SLOTS: 2 is the master, 3 on its replicas.
int NodeOfSlot(const std::vector<int>& livePorts, const std::string& key, std::size_t which) {
    long long slot = Gamed::RedisKeySlot(key);
    // The next node is asked only if this one's map has no range for the slot.
    for (int port : livePorts) {
        Gamed::RedisValue slots = Ask(port, {"CLUSTER", "SLOTS"});
        for (const auto& range : slots.Elements)
            if (range.At(0).AsInteger() <= slot && slot <= range.At(1).AsInteger())
                return static_cast<int>(range.At(which).At(1).AsInteger());
    }
    throw std::runtime_error("no live node serves the slot of " + key);
}

}  // namespace

int LocalRedisCluster::MasterOf(const std::string& key) const {
    std::vector<int> live;
    for (const auto& node : nodes)
        if (node.Pid > 0) live.push_back(node.Port);
    return NodeOfSlot(live, key, 2);
}

int LocalRedisCluster::ReplicaOf(const std::string& key) const {
    std::vector<int> live;
    for (const auto& node : nodes)
        if (node.Pid > 0) live.push_back(node.Port);
    return NodeOfSlot(live, key, 3);
}

std::vector<int> LocalRedisCluster::Masters() const {
    std::set<int> ports;
    // The first live node answers for the whole cluster. The result is sorted by port, not by
    // slot.
    for (const auto& node : nodes) {
        if (node.Pid < 0) continue;
        for (const auto& range : Ask(node.Port, {"CLUSTER", "SLOTS"}).Elements)
            ports.insert(static_cast<int>(range.At(2).At(1).AsInteger()));
        break;
    }
    return {ports.begin(), ports.end()};
}

void LocalRedisCluster::Kill(int port) {
    // The Pid > 0 test matters: kill() with -1 would signal every process this user may signal.
    for (auto& node : nodes)
        if (node.Port == port && node.Pid > 0) {
            kill(node.Pid, SIGKILL);
            // Waits for the process to be gone before marking it dead, so the caller does not go
            // on while the node is still exiting.
            WaitExit(node.Pid, 20000);
            node.Pid = -1;
        }
}

void LocalRedisCluster::Pause(int port, bool paused) {
    // A stopped process keeps its sockets open, so its clients run into timeouts, whereas after
    // Kill() they are refused.
    for (auto& node : nodes)
        if (node.Port == port && node.Pid > 0) kill(node.Pid, paused ? SIGSTOP : SIGCONT);
}

std::string LocalRedisCluster::Command(int port, const std::vector<std::string>& command) const {
    Gamed::RedisValue reply = Ask(port, command);
    if (reply.Type == Gamed::RedisValue::Kind::Integer) return std::to_string(reply.Integer);
    return reply.Text;
}

}  // namespace GamedTest
