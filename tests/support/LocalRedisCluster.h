#pragma once

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A Redis Cluster of private redis-server nodes on loopback ports, made with redis-cli --cluster create
// in a temporary folder. Ready when the constructor returns: every slot served, every node agreeing and
// every replica in sync. Throws, with the logs, when it does not get there.
class LocalRedisCluster {
public:
    // nodeTimeoutMs: how long a silent master has before its replica takes over.
    LocalRedisCluster(const std::filesystem::path& redisServer, const std::filesystem::path& redisCli, int masters,
                      int replicasPerMaster, int nodeTimeoutMs = 1000);
    ~LocalRedisCluster();
    LocalRedisCluster(const LocalRedisCluster&) = delete;
    LocalRedisCluster& operator=(const LocalRedisCluster&) = delete;

    // Every node as 127.0.0.1:PORT,127.0.0.1:PORT,...
    std::string Seeds() const;
    // The port of the master serving the key's slot, and of a replica of it, as a live node sees it now.
    int MasterOf(const std::string& key) const;
    int ReplicaOf(const std::string& key) const;
    std::vector<int> Masters() const;
    std::vector<int> Ports() const;
    ChildProcess& Node(int port);

private:
    struct Member {
        int Port = 0;
        std::unique_ptr<ChildProcess> Process;
    };
    void StartNode(Member& node, int nodeTimeoutMs, const std::filesystem::path& redisServer);
    void WaitReady(int masters, int replicasPerMaster) const;
    int NodeOfSlot(const std::string& key, std::size_t which) const;

    TempFolder folder;
    std::vector<Member> nodes;
};

} // namespace TestSupport
