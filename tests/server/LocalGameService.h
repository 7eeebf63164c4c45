#pragma once

#include "support/HttpClient.h"
#include "support/LocalServers.h"
#include "support/TempFolder.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Skips a test where redis-server or the gamed is missing.
#define REQUIRE_SERVICE()                                                                                              \
    if (!GamedTest::LocalGameService::Available()) GTEST_SKIP() << "redis-server or the gamed is missing"

namespace GamedTest {

// A private redis-server and brevantolmirade-gamed on loopback ports, in a temporary folder
// that goes away with this object.
class LocalGameService {
public:
    static constexpr const char* Secret = "test-secret-0123456789abcdef0123456789abcdef";

    // configJson: the gamed's configuration file; empty for its defaults. launcher: a command the gamed
    // runs under, such as prlimit with its options. redisSeeds: the gamed's --redis, for a Redis someone
    // else runs; empty starts a private one.
    explicit LocalGameService(const std::string& configJson = "", std::vector<std::string> launcher = {},
                              const std::string& redisSeeds = "");

    int Port() const { return gamedPort; }
    pid_t GamedPid() const { return gamed.Process->Pid(); }
    int RedisPort() const { return redis.Port; }
    pid_t RedisPid() const { return redis.Process->Pid(); }
    std::unique_ptr<TestSupport::HttpClient> Client() const;
    // Stops the gamed with SIGTERM and returns its exit status (0 for a clean stop).
    int StopGamed();
    // An outage: the gamed dies at once.
    void KillGamed();
    // Starts it again on the same port, over the same Redis.
    void StartGamed();
    // Redis goes down as in a restart (its data saved), stays down for `down`, comes back on its port,
    // and this returns once it answers.
    void RestartRedis(std::chrono::milliseconds down);
    // One command straight to this service's Redis.
    std::vector<std::string> Redis(const std::vector<std::string>& command) const;
    std::string GamedLog() const;

    static bool Available();

private:
    TestSupport::TempFolder folder;
    TestSupport::LocalServer redis;
    std::vector<std::string> launcher;
    std::vector<std::string> gamedArgs;
    TestSupport::LocalServer gamed;
    int gamedPort = 0;
};

// One signed-in device: its token and player id.
struct Player {
    std::string Token;
    std::string PlayerId;
};

Player SignIn(TestSupport::HttpClient& client, const std::string& deviceId, const std::string& name,
              const std::string& deviceSecret = "device-secret-0123456789");

struct Reply {
    int Status = 0;
    nlohmann::json Body;
};

Reply Call(TestSupport::HttpClient& client, const std::string& method, const std::string& path,
           const std::string& token, const nlohmann::json& body = nullptr);

// The whole game, headless, playing `scenario` (its JSON text) as `profile` on its own data folder
// in `folder` against the service; the trace's end line, or null when there is none. A run that
// fails is a test failure.
nlohmann::json PlayHeadless(const LocalGameService& service, const std::filesystem::path& folder,
                            const std::string& profile, const std::string& scenario);

} // namespace GamedTest
