/*
 * Launches a Redis server or the game service and hands it back once it can be reached. Redis is
 * told its port and is polled until it accepts a connection, while the game service reports the
 * port it bound in its log. The returned LocalServer owns the process, so dropping it stops the
 * server, which also cleans up after a failed start.
 */
#include "support/LocalServers.h"

#include "support/Loopback.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace TestSupport {

namespace {

using namespace std::chrono_literals;

constexpr auto StartTimeout = 20s;
// A port found free can be taken before redis binds it.
constexpr int RedisPortAttempts = 5;
constexpr const char* GamedListening = "listening on 127.0.0.1:";

} // namespace

LocalServer StartRedis(const std::filesystem::path& program, const std::filesystem::path& folder,
                       const std::vector<std::string>& extraArgs, int port) {
    const auto log = folder / "redis.log";
    // Port 0 asks for a free port and allows five tries; a given port gets one, as no other would
    // do.
    for (int attempt = 0; attempt < (port == 0 ? RedisPortAttempts : 1); ++attempt) {
        LocalServer redis{nullptr, port == 0 ? Loopback::FreePort() : port};
        std::vector<std::string> argv = {program.string(), "--port",    std::to_string(redis.Port),
                                         "--bind",         "127.0.0.1", "--dir",
                                         folder.string(),  "--save",    "",
                                         "--appendonly",   "no"};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        redis.Process = std::make_unique<ChildProcess>(argv, log);
        const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
        while (redis.Process->Running() && std::chrono::steady_clock::now() < deadline) {
            if (Loopback::Accepts(redis.Port)) return redis;
            std::this_thread::sleep_for(5ms);
        }
    }
    // Every try appends to the same log, so the message shows the output of them all.
    throw std::runtime_error("redis-server did not start: " + ReadText(log));
}

LocalServer StartGamed(const std::filesystem::path& program, int listenPort, const std::vector<std::string>& args,
                       const std::filesystem::path& log, const std::string& secret,
                       const std::vector<std::string>& launcher) {
    // With a launcher, its first entry is the program that gets spawned, and the process id is the
    // launcher's, too.
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {program.string(), "--listen", "127.0.0.1:" + std::to_string(listenPort)});
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    // ChildProcess drops an inherited secret, so with an empty one here the service starts without
    // the variable.
    if (!secret.empty()) env.push_back("BREVANTOLMIRADE_GAMED_SECRET=" + secret);
    // A listening line from an earlier run would be taken for this one's.
    std::filesystem::remove(log);
    LocalServer gamed{std::make_unique<ChildProcess>(argv, log, env), 0};
    const auto bound = gamed.Process->WaitForLog(GamedListening, StartTimeout);
    if (!bound) throw std::runtime_error("brevantolmirade-gamed did not start: " + gamed.Process->Log());
    gamed.Port = std::stoi(*bound);
    return gamed;
}

} // namespace TestSupport
