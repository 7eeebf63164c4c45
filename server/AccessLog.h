#pragma once

#include "server/HttpServer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Gamed {

// One JSON line per request, to standard output or appended to a file: time (UTC, milliseconds), the
// request's id, the client's address (and the address a proxy names, when it names one), method, route
// without ids, status, bytes sent, latency and board. Every error (4xx, 5xx) is written; of the
// successes, successPercent in each hundred, spread evenly. Lines are written whole, one write
// each, so the loops never interleave them.
class AccessLog : public IHttpAnswerObserver {
public:
    // target: "stdout", or a file's path. Throws when the file cannot be opened.
    AccessLog(const std::string& target, int successPercent);
    ~AccessLog() override;
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    void Answered(const HttpAnswer& answer) override;
    // Opens the file again under its name (after it was rotated away); safe from any thread.
    void Reopen();

private:
    std::string path; // empty: standard output
    int successPercent;
    int fd = -1;
    std::atomic<std::uint64_t> successes{0};
    std::mutex reopenLock;
};

} // namespace Gamed
