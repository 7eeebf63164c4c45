/*
 * Writes levelled lines to stderr and thins out warnings that repeat. All output goes through
 * Write, whose one mutex keeps lines from different threads whole.
 */
#include "server/ServerLog.h"

#include <iostream>
#include <mutex>
#include <string>

namespace Gamed {

namespace {

void Write(std::string_view level, std::string_view text) {
    static std::mutex lock;
    std::string line;
    line.reserve(level.size() + text.size() + 3);
    line.append(level).append(": ").append(text).push_back('\n');
    // The line is built before locking, so threads wait only for the output itself.
    std::lock_guard guard(lock);
    std::cerr << line << std::flush;
}

} // namespace

void ServerLog::Information(std::string_view text) { Write("information", text); }
void ServerLog::Warning(std::string_view text) { Write("warning", text); }
void ServerLog::Exception(std::string_view text) { Write("exception", text); }

void RepeatedWarning::Note(std::string_view detail) {
    std::uint64_t more = 0;
    {
        std::lock_guard guard(lock);
        auto now = std::chrono::steady_clock::now();
        if (now < nextLine) {
            ++unsaid;
            return;
        }
        // With a 10 s interval and notes at 0, 3, 7 and 12 s, the first is logged, two are
        // counted, and the last adds "(and 2 more since the last line)".
        nextLine = now + interval;
        more = unsaid;
        unsaid = 0;
    }
    std::string line = what + ": " + std::string(detail);
    if (more > 0) line += " (and " + std::to_string(more) + " more since the last line)";
    ServerLog::Warning(line);
}

} // namespace Gamed
