#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>
#include <sys/types.h>

namespace GamedTest {

// A private redis-server and brevantolmirade-gamed on loopback ports, in a temporary folder
// that goes away with this object.
class LocalGameService {
public:
    static constexpr const char* Secret = "test-secret-0123456789abcdef0123456789abcdef";

    // configJson: the gamed's configuration file; empty for its defaults. launcher: a command the gamed
    // runs under, such as prlimit with its options.
    explicit LocalGameService(const std::string& configJson = "", std::vector<std::string> launcher = {});
    ~LocalGameService();
    LocalGameService(const LocalGameService&) = delete;
    LocalGameService& operator=(const LocalGameService&) = delete;

    int Port() const { return gamedPort; }
    pid_t GamedPid() const { return gamed; }
    int RedisPort() const { return redisPort; }
    std::unique_ptr<httplib::Client> Client() const;
    // Stops the gamed with SIGTERM and returns its exit status (0 for a clean stop).
    int StopGamed();
    // An outage: the gamed dies at once.
    void KillGamed();
    // Starts it again on the same port, over the same Redis.
    void StartGamed();
    // One command straight to this service's Redis.
    std::vector<std::string> Redis(const std::vector<std::string>& command) const;
    std::string GamedLog() const;

    static bool Available();
    static std::string Folder(const std::string& prefix);

private:
    void LaunchGamed(int port);

    std::filesystem::path folder;
    std::vector<std::string> launcher;
    std::vector<std::string> gamedArgs;
    pid_t redis = -1;
    pid_t gamed = -1;
    int redisPort = 0;
    int gamedPort = 0;
};

// Launches a program with stdout and stderr into logPath; extraEnv entries are "NAME=value".
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& logPath,
            const std::vector<std::string>& extraEnv);
// Waits up to the deadline for the process to end; returns its exit status, or -1 if it still runs.
int WaitExit(pid_t pid, int timeoutMs);

// One signed-in device: its token and player id.
struct Player {
    std::string Token;
    std::string PlayerId;
};

Player SignIn(httplib::Client& client, const std::string& deviceId, const std::string& name,
              const std::string& deviceSecret = "device-secret-0123456789");

struct Reply {
    int Status = 0;
    nlohmann::json Body;
};

Reply Call(httplib::Client& client, const std::string& method, const std::string& path, const std::string& token,
           const nlohmann::json& body = nullptr);

}  // namespace GamedTest
