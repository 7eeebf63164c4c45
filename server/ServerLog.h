#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace Gamed {

// Plain lines on stderr at the three levels; callers never pass secrets or tokens.
class ServerLog {
public:
    static void Information(std::string_view text);
    static void Warning(std::string_view text);
    static void Exception(std::string_view text);
};

// A warning that many requests may hit at once (Redis gone, say): the first is logged, then at most
// one line per interval with how many came meanwhile. Each request's own line is in the access log.
class RepeatedWarning {
public:
    explicit RepeatedWarning(std::string_view what, std::chrono::seconds interval = std::chrono::seconds(10))
        : what(what), interval(interval) {}

    // Safe from any thread.
    void Note(std::string_view detail);

private:
    const std::string what;
    const std::chrono::seconds interval;
    std::mutex lock;
    std::chrono::steady_clock::time_point nextLine{}; // guarded by lock
    std::uint64_t unsaid = 0;                         // guarded by lock
};

} // namespace Gamed
