#pragma once

#include "support/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A server program listening on a loopback port; stopped when this goes.
struct LocalServer {
    std::unique_ptr<ChildProcess> Process;
    int Port = 0;
};

// A private redis-server on a free port that keeps nothing on disk, its log in folder; extraArgs
// follow its own. port: that one (tried once, as for a restart) instead of a free one. Throws when it
// does not start.
LocalServer StartRedis(const std::filesystem::path& program, const std::filesystem::path& folder,
                       const std::vector<std::string>& extraArgs = {}, int port = 0);

// brevantolmirade-gamed on listenPort (0: one it picks), args after --listen, a non-empty secret
// in its environment, run under launcher (a command such as prlimit with its options) when one is
// given. Throws, with its log, when it does not say where it listens.
LocalServer StartGamed(const std::filesystem::path& program, int listenPort, const std::vector<std::string>& args,
                       const std::filesystem::path& log, const std::string& secret,
                       const std::vector<std::string>& launcher = {});

} // namespace TestSupport
