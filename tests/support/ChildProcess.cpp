/*
 * Spawns a program, follows it through waitpid and reads its log file and /proc entry. Wait and
 * Kill are the two places that reap the process, and both store the result in status; from then on
 * the pid is neither waited for nor signalled again, as the system may reuse it. Running is a Wait
 * of zero length, so merely asking can reap the process.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace TestSupport {

namespace {

using namespace std::chrono_literals;

constexpr const char* SecretVariable = "BREVANTOLMIRADE_GAMED_SECRET=";

} // namespace

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, std::filesystem::path log,
                           const std::vector<std::string>& extraEnv)
    : logPath(std::move(log)) {
    if (argv.empty()) throw std::invalid_argument("no program to start");
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).rfind(SecretVariable, 0) != 0) envText.emplace_back(*entry);
    envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> env;
    // Pointers are taken only once envText is complete, since a growing vector would move its
    // strings and leave them dangling.
    for (auto& line : envText) env.push_back(line.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Standard error becomes a copy of descriptor 1, so this must follow the open that points 1 at
    // the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // A throw here means the destructor does not run, so Stop never acts on a pid that was not
    // started.
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() { Stop(); }

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            // An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 143.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        // Checked after waitpid, so a timeout of zero still polls once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(5ms);
    }
    return status;
}

bool ChildProcess::Running() { return !Wait(0ms); }

int ChildProcess::Stop(std::chrono::milliseconds grace) {
    if (Running()) {
        kill(pid, SIGTERM);
        if (!Wait(grace)) Kill();
    }
    // Set on every path: by Running, by Wait within the grace, or by Kill.
    return *status;
}

void ChildProcess::Kill() {
    if (!Running()) return;
    kill(pid, SIGKILL);
    int raw = 0;
    waitpid(pid, &raw, 0);
    status = 128 + SIGKILL;
}

double CpuSeconds(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    // The name may itself hold spaces and brackets, so the last bracket marks its end.
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    // Fields 14 and 15 after the name: user and system time in clock ticks.
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string field;
    double ticks = 0;
    // Counting starts at 3 because the process id and the name, fields 1 and 2, were cut off.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ChildProcess::Log() const { return ReadText(logPath); }

std::optional<std::string> ChildProcess::WaitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string log = Log();
        const std::size_t at = log.find(text);
        const std::size_t end = at == std::string::npos ? at : log.find('\n', at);
        // Without the newline the line may be half written, and a number at its end could come
        // back cut short.
        if (end != std::string::npos) return log.substr(at + text.size(), end - at - text.size());
        if (!Running() || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace TestSupport
