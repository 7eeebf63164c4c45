#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// User plus system CPU seconds a running process has used, from /proc.
double CpuSeconds(pid_t pid);

// A program started for a test or a benchmark, stdout and stderr appended to a log file; stopped
// with SIGTERM (SIGKILL after a grace) when this goes.
class ChildProcess {
public:
    // argv[0] is the program's path. The environment is this process's without the game service's
    // secret, which a test must pass on purpose, plus extraEnv ("NAME=value"). Throws when it cannot start.
    ChildProcess(const std::vector<std::string>& argv, std::filesystem::path log,
                 const std::vector<std::string>& extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid; }
    bool Running();
    // Waits up to timeout for the process to end by itself: its exit status (128 + the signal when
    // one ended it), or nothing while it still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL when it has not ended within the grace; its exit status.
    int Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
    // An outage: SIGKILL at once.
    void Kill();
    // User plus system CPU seconds so far (while it runs).
    double CpuSeconds() const { return TestSupport::CpuSeconds(pid); }
    std::string Log() const;
    // Waits until a whole line of the log holds text and returns what follows it on that line;
    // nothing when the process ends or the timeout passes first.
    std::optional<std::string> WaitForLog(const std::string& text, std::chrono::milliseconds timeout);

private:
    pid_t pid = -1;
    std::optional<int> status;
    std::filesystem::path logPath;
};

std::string ReadText(const std::filesystem::path& file);

} // namespace TestSupport
