#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace GamedTest {

// A Redis Cluster of private redis-server nodes on loopback ports, made with redis-cli --cluster create
// in a temporary folder that goes away with this object. Ready when the constructor returns: every slot
// served and every replica in sync.
class LocalRedisCluster {
public:
    // nodeTimeoutMs: how long a silent master has before its replica takes over.
    LocalRedisCluster(int masters, int replicasPerMaster, int nodeTimeoutMs = 1000);
    ~LocalRedisCluster();
    LocalRedisCluster(const LocalRedisCluster&) = delete;
    LocalRedisCluster& operator=(const LocalRedisCluster&) = delete;

    // Every node as HOST:PORT,HOST:PORT,...
    std::string Seeds() const;
    // The port of the master serving the key's slot, as a live node sees it now.
    int MasterOf(const std::string& key) const;
    // The port of a replica of that master.
    int ReplicaOf(const std::string& key) const;
    std::vector<int> Masters() const;
    // The node dies at once, as a crashed host would.
    void Kill(int port);
    // The node stops answering anyone (SIGSTOP), and goes on (SIGCONT).
    void Pause(int port, bool paused);
    // One command to one node; error replies throw.
    std::string Command(int port, const std::vector<std::string>& command) const;

    static bool Available();

private:
    struct Node {
        int Port = 0;
        pid_t Pid = -1;
    };
    void StartNode(Node& node, int nodeTimeoutMs);
    void WaitReady(int masters, int replicasPerMaster) const;

    std::filesystem::path folder;
    std::vector<Node> nodes;
};

}  // namespace GamedTest
