#include "server/LocalGameService.h"

#include "server/Redis.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace GamedTest {

namespace {

using namespace std::chrono_literals;

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("no free loopback port");
    }
    int port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool Accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Terminate(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, 10000) == -1) {
        kill(pid, SIGKILL);
        WaitExit(pid, 10000);
    }
    pid = -1;
}

constexpr auto StartTimeout = 20s;

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& logPath,
            const std::vector<std::string>& extraEnv) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** entry = environ; *entry; ++entry) {
        std::string line = *entry;
        if (line.rfind("BREVANTOLMIRADE_GAMED_SECRET=", 0) != 0) envText.push_back(line);
    }
    envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> env;
    for (auto& line : envText) env.push_back(line.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

int WaitExit(pid_t pid, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(5ms);
    }
}

bool LocalGameService::Available() {
    return std::filesystem::exists(BREV_REDIS_SERVER_PROGRAM) && std::filesystem::exists(BREV_GAMED_PROGRAM);
}

std::string LocalGameService::Folder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

LocalGameService::LocalGameService(const std::string& configJson, std::vector<std::string> launcher)
    : folder(Folder("gamed-test")), launcher(std::move(launcher)) {
    // A port found free can be taken before redis binds it; try a few.
    for (int attempt = 0; attempt < 5 && redis < 0; ++attempt) {
        redisPort = FreePort();
        pid_t pid = Spawn({BREV_REDIS_SERVER_PROGRAM, "--port", std::to_string(redisPort), "--bind", "127.0.0.1",
                           "--dir", folder.string(), "--save", "", "--appendonly", "no"},
                          folder / "redis.log", {});
        auto deadline = std::chrono::steady_clock::now() + StartTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts(redisPort)) {
                redis = pid;
                break;
            }
            if (WaitExit(pid, 0) != -1) break;
            std::this_thread::sleep_for(5ms);
        }
        if (redis < 0) Terminate(pid);
    }
    if (redis < 0) throw std::runtime_error("redis-server did not start: " + ReadFile(folder / "redis.log"));

    gamedArgs = {"--redis", "127.0.0.1:" + std::to_string(redisPort), "--threads", "8"};
    if (!configJson.empty()) {
        std::ofstream(folder / "gamed.json") << configJson;
        gamedArgs.insert(gamedArgs.end(), {"--config", (folder / "gamed.json").string()});
    }
    try {
        LaunchGamed(0);
    } catch (...) {
        Terminate(redis);
        std::filesystem::remove_all(folder);
        throw;
    }
}

void LocalGameService::LaunchGamed(int port) {
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {BREV_GAMED_PROGRAM, "--listen", "127.0.0.1:" + std::to_string(port)});
    argv.insert(argv.end(), gamedArgs.begin(), gamedArgs.end());
    std::filesystem::remove(folder / "gamed.log");
    gamed = Spawn(argv, folder / "gamed.log", {std::string("BREVANTOLMIRADE_GAMED_SECRET=") + Secret});
    const std::string listening = "listening on 127.0.0.1:";
    int bound = 0;
    auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (bound == 0 && std::chrono::steady_clock::now() < deadline) {
        std::string log = ReadFile(folder / "gamed.log");
        std::size_t at = log.find(listening);
        if (at != std::string::npos && log.find('\n', at) != std::string::npos)
            bound = std::stoi(log.substr(at + listening.size()));
        else if (WaitExit(gamed, 0) != -1) break;
        else std::this_thread::sleep_for(5ms);
    }
    if (bound == 0) {
        std::string log = GamedLog();
        Terminate(gamed);
        throw std::runtime_error("brevantolmirade-gamed did not start: " + log);
    }
    gamedPort = bound;
}

void LocalGameService::KillGamed() {
    kill(gamed, SIGKILL);
    WaitExit(gamed, 20000);
    gamed = -1;
}

void LocalGameService::StartGamed() {
    LaunchGamed(gamedPort);
}

std::vector<std::string> LocalGameService::Redis(const std::vector<std::string>& command) const {
    Gamed::RedisConnection connection("127.0.0.1", redisPort, std::chrono::milliseconds(2000));
    std::vector<std::string_view> args(command.begin(), command.end());
    Gamed::RedisValue reply = connection.Command(args);
    std::vector<std::string> out;
    if (reply.Type == Gamed::RedisValue::Kind::Array) {
        for (const auto& element : reply.Elements) out.push_back(element.Text);
    } else if (reply.Type == Gamed::RedisValue::Kind::Integer) {
        out.push_back(std::to_string(reply.Integer));
    } else {
        out.push_back(reply.Text);
    }
    return out;
}

LocalGameService::~LocalGameService() {
    Terminate(gamed);
    Terminate(redis);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::unique_ptr<httplib::Client> LocalGameService::Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", gamedPort);
    client->set_read_timeout(10, 0);
    return client;
}

int LocalGameService::StopGamed() {
    kill(gamed, SIGTERM);
    int status = WaitExit(gamed, 20000);
    if (status != -1) gamed = -1;
    return status;
}

std::string LocalGameService::GamedLog() const {
    return ReadFile(folder / "gamed.log");
}

Player SignIn(httplib::Client& client, const std::string& deviceId, const std::string& name,
              const std::string& deviceSecret) {
    Reply reply = Call(client, "POST", "/v1/auth/device", "",
                       {{"deviceId", deviceId}, {"deviceSecret", deviceSecret}, {"name", name}});
    if (reply.Status != 200) throw std::runtime_error("sign-in failed: " + reply.Body.dump());
    return Player{reply.Body["token"], reply.Body["playerId"]};
}

Reply Call(httplib::Client& client, const std::string& method, const std::string& path, const std::string& token,
           const nlohmann::json& body) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    std::string text = body.is_null() ? std::string() : body.dump();
    httplib::Result result = method == "GET"    ? client.Get(path.c_str(), headers)
                             : method == "PUT"  ? client.Put(path.c_str(), headers, text, "application/json")
                                                : client.Post(path.c_str(), headers, text, "application/json");
    if (!result) throw std::runtime_error("no answer from the service for " + method + " " + path);
    Reply reply{result->status, nlohmann::json::parse(result->body, nullptr, false)};
    return reply;
}

}  // namespace GamedTest
