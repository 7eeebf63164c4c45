/*
 * Turns finished requests into JSON lines and appends them to standard output or to a file opened
 * here. Answered first decides whether a success is sampled out, then builds the line in a buffer
 * of its own thread and writes it without taking a lock. Reopen swaps the file beneath an
 * unchanged descriptor number, so writers need not wait for it; the mutex only keeps two reopens
 * apart.
 */
#include "server/AccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string_view>

namespace Gamed {

namespace {

// A JSON string of any bytes: what is not printable ASCII is escaped, so a line stays valid JSON
// whatever a client sent.
void AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendTime(std::string& out) {
    auto now = std::chrono::system_clock::now();
    // Seconds and fraction come from one reading of the clock, so they cannot disagree: 1500 ms
    // gives second 1 and .500.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof(text), "\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    out += text;
}

int OpenFile(const std::string& path) {
    // O_APPEND puts each write at the file's current end, even if the file was truncated
    // meanwhile.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) throw std::runtime_error("access log: cannot open " + path);
    return fd;
}

} // namespace

AccessLog::AccessLog(const std::string& target, int successPercent)
    : path(target == "stdout" ? std::string() : target), successPercent(successPercent) {
    fd = path.empty() ? STDOUT_FILENO : OpenFile(path);
}

AccessLog::~AccessLog() {
    // Standard output was not opened here, so it stays open.
    if (!path.empty()) close(fd);
}

void AccessLog::Reopen() {
    if (path.empty()) return;
    std::lock_guard guard(reopenLock);
    // Opened before the old file is let go: if this throws, logging continues where it was.
    int fresh = OpenFile(path);
    // The descriptor's number stays: a loop writing meanwhile writes whole lines to one file or the other.
    dup3(fresh, fd, O_CLOEXEC);
    // fd now refers to the same open file, so the spare number can go.
    close(fresh);
}

void AccessLog::Answered(const HttpAnswer& answer) {
    const HttpResponse& response = answer.Response;
    if (response.Status < 400) {
        // successPercent of every hundred successes, spread evenly.
        std::uint64_t n = successes.fetch_add(1, std::memory_order_relaxed);
        auto percent = static_cast<std::uint64_t>(successPercent);
        // With 25 percent, n = 0, 1, 2, 3 gives 0, 25, 50, 75: only the first is below 25 and gets
        // written, then the cycle repeats. 0 writes no successes, 100 all of them.
        if (n * percent % 100 >= percent) return;
    }
    // Kept per thread so that its capacity is reused from line to line.
    thread_local std::string line;
    line.clear();
    line += "{\"time\":";
    AppendTime(line);
    line += ",\"id\":";
    AppendString(line, answer.Request ? answer.Request->Id : std::string_view());
    line += ",\"client\":";
    AppendString(line, answer.Peer);
    if (answer.Request && !answer.Request->RealIp.empty()) {
        line += ",\"forwardedFor\":";
        AppendString(line, answer.Request->RealIp);
    }
    line += ",\"method\":";
    AppendString(line, answer.Request ? answer.Request->Method : std::string_view());
    line += ",\"route\":";
    AppendString(line, response.Route.empty() ? std::string_view("other") : response.Route);
    line += ",\"status\":" + std::to_string(response.Status);
    line += ",\"bytes\":" + std::to_string(answer.Bytes);
    char latency[32];
    std::snprintf(latency, sizeof(latency), ",\"latencyMs\":%.3f",
                  std::chrono::duration<double, std::milli>(answer.Latency).count());
    line += latency;
    if (!response.Board.empty()) {
        line += ",\"board\":";
        AppendString(line, response.Board);
    }
    line += "}\n";
    // A write may take only part of the line; the next round sends the rest.
    for (std::size_t done = 0; done < line.size();) {
        ssize_t wrote = write(fd, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return; // a full disk or a closed pipe loses log lines, never requests
        done += static_cast<std::size_t>(wrote);
    }
}

} // namespace Gamed
