// brevantolmirade-gamed: the network game service.
#include "server/GameServiceServer.h"
#include "server/ServerConfig.h"
#include "server/ServerLog.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* SecretVariable = "BREVANTOLMIRADE_GAMED_SECRET";
// Counted in bytes, for a secret file after its trailing line breaks and spaces are dropped. The
// usage text repeats the number.
constexpr std::size_t MinSecretLength = 32;
constexpr const char* Usage =
    "usage: brevantolmirade-gamed --listen HOST:PORT --redis HOST:PORT[,HOST:PORT...] [--config FILE] [--threads N]\n"
    "                             [--secret-file FILE] [--web-root DIR] [--metrics-listen HOST:PORT]\n"
    "  --metrics-listen: /metrics, /healthz and /readyz for the operator, on an address of their own\n"
    "  DIR: the game's page, served beside the API on the same origin\n"
    "  --redis: one Redis, or seed nodes of a Redis Cluster\n"
    "  the server secret (at least 32 characters) comes from FILE (its trailing line break dropped;\n"
    "  under systemd, a credential: --secret-file ${CREDENTIALS_DIRECTORY}/NAME) or else from the\n"
    "  environment variable BREVANTOLMIRADE_GAMED_SECRET\n";

struct Address {
    std::string Host;
    int Port = 0;
};

std::optional<Address> ParseAddress(const std::string& text) {
    // The last colon starts the port, so a host may hold colons itself: "::1:8080" gives "::1" and
    // 8080.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    try {
        std::size_t used = 0;
        int port = std::stoi(text.substr(colon + 1), &used);
        // Comparing used with the length refuses trailing characters, as in "80x". Port 0 passes
        // here, unlike in ParseAddresses: main logs the port that Bind returns, not the one asked
        // for.
        if (used != text.size() - colon - 1 || port < 0 || port > 65535) return std::nullopt;
        return Address{text.substr(0, colon), port};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Comma-separated HOST:PORT, none empty and none with port 0.
std::optional<std::vector<Gamed::RedisAddress>> ParseAddresses(const std::string& text) {
    std::vector<Gamed::RedisAddress> addresses;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        auto address = ParseAddress(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // An empty item, as after a trailing comma, has no colon, so ParseAddress refuses it and
        // the whole list fails.
        if (!address || address->Port == 0) return std::nullopt;
        addresses.push_back({address->Host, address->Port});
        if (comma == std::string::npos) return addresses;
        start = comma + 1;
    }
}

// The whole file but its trailing line breaks and spaces, or nothing when it cannot be read.
std::optional<std::string> ReadSecretFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep the line from being read as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets eof, not bad, so a complete read passes.
    if (in.bad()) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

int Fail(const std::string& message) {
    Gamed::ServerLog::Exception(message);
    return 2;
}

} // namespace

// Settles the options and the secret first, then blocks the signals, builds and binds the server,
// and stays in Run until the waiter thread calls Stop or Run ends by itself. Failures it detects
// or catches return status 2.
int main(int argc, char** argv) {
    std::optional<Address> listen;
    std::optional<std::vector<Gamed::RedisAddress>> redis;
    std::optional<std::string> configPath, secretPath;
    std::optional<int> threads;
    std::optional<std::string> webRoot;
    std::optional<std::string> metricsListen;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::cout << Usage;
            return 0;
        }
        // Every flag but --help takes exactly one value, so the loop moves two arguments at a
        // time.
        if (i + 1 >= argc) return Fail("missing value after " + flag + "\n" + Usage);
        std::string value = argv[++i];
        if (flag == "--listen") {
            if (!(listen = ParseAddress(value))) return Fail("--listen needs HOST:PORT, not " + value);
        } else if (flag == "--redis") {
            if (!(redis = ParseAddresses(value)))
                return Fail("--redis needs HOST:PORT or a comma-separated list of them, not " + value);
        } else if (flag == "--config") {
            configPath = value;
        } else if (flag == "--metrics-listen") {
            if (!ParseAddress(value)) return Fail("--metrics-listen needs HOST:PORT, not " + value);
            // Kept as text, since the config file can supply this address too; both are parsed at
            // one place below.
            metricsListen = value;
        } else if (flag == "--web-root") {
            webRoot = value;
        } else if (flag == "--secret-file") {
            secretPath = value;
        } else if (flag == "--threads") {
            try {
                threads = std::stoi(value);
            } catch (const std::exception&) {
                return Fail("--threads needs a number");
            }
            if (*threads < 1 || *threads > 1024) return Fail("--threads needs a number from 1 to 1024");
        } else {
            return Fail("unknown option " + flag + "\n" + Usage);
        }
    }
    if (!listen || !redis) return Fail(std::string("--listen and --redis are required\n") + Usage);

    std::string secret;
    // A named file is the only source then: if it cannot be read or is too short, the start fails
    // and the environment is not tried.
    if (secretPath) {
        auto text = ReadSecretFile(*secretPath);
        if (!text) return Fail("refusing to start: cannot read the secret file " + *secretPath);
        if (text->size() < MinSecretLength)
            return Fail("refusing to start: the secret file " + *secretPath + " must hold at least " +
                        std::to_string(MinSecretLength) + " characters");
        secret = std::move(*text);
    } else {
        const char* variable = std::getenv(SecretVariable);
        // The null test must come first, as a std::string cannot be built from a null pointer.
        if (!variable || std::string(variable).size() < MinSecretLength)
            return Fail(std::string("refusing to start: set ") + SecretVariable + " to a secret of at least " +
                        std::to_string(MinSecretLength) + " characters, or give --secret-file");
        secret = variable;
    }

    // Signals go to one waiting thread, never into the server's workers. SIGHUP (a log rotator's)
    // opens the access log file again; SIGUSR1 and SIGUSR2, which operators' habits send, end nothing.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&stopSignals, signal);
    // Must come before the server is built: a new thread inherits its creator's mask, so threads
    // started later have these signals blocked too. sigwait also needs them blocked, or their
    // default action could end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a connection the peer has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        Gamed::ServerConfig config = configPath ? Gamed::ServerConfig::Load(*configPath) : Gamed::ServerConfig{};
        // Command-line values are put in after the file is loaded, so they win over it.
        if (threads) config.Threads = *threads;
        if (webRoot) config.WebRoot = *webRoot;
        if (metricsListen) config.MetricsListen = *metricsListen;
        std::optional<Address> metricsAddress;
        // An empty address leaves metricsAddress unset, which skips BindMetrics below. The check
        // covers a value from the config file, which the option loop never saw.
        if (!config.MetricsListen.empty() && !(metricsAddress = ParseAddress(config.MetricsListen)))
            return Fail("config: \"metricsListen\" needs HOST:PORT, not " + config.MetricsListen);
        Gamed::GameServiceServer server(config, secret, *redis);
        // Comes before both binds, so when it throws, neither is reached.
        server.Prepare();
        if (metricsAddress) {
            int metricsPort = server.BindMetrics(metricsAddress->Host, metricsAddress->Port);
            Gamed::ServerLog::Information("metrics on " + metricsAddress->Host + ":" + std::to_string(metricsPort));
        }
        int port = server.Bind(listen->Host, listen->Port);
        Gamed::ServerLog::Information("listening on " + listen->Host + ":" + std::to_string(port));

        // Started only after the binds: an exception thrown there would otherwise destroy a thread
        // not yet joined, which terminates the process. Signals that arrive earlier stay pending
        // until sigwait takes them.
        std::thread waiter([&server, stopSignals] {
            for (;;) {
                int received = 0;
                // A failing sigwait also counts as a stop, since trying again could spin forever.
                if (sigwait(&stopSignals, &received) != 0 || received == SIGINT || received == SIGTERM) break;
                if (received == SIGHUP) {
                    try {
                        server.ReopenLogs();
                        Gamed::ServerLog::Information("SIGHUP: the access log is opened again");
                    } catch (const std::exception& e) {
                        // A rotator's mistake must not end the service: the log goes on in the file it had.
                        Gamed::ServerLog::Warning(std::string("SIGHUP: ") + e.what() +
                                                  "; the access log stays where it was");
                    }
                    continue;
                }
                // Of the five signals waited for, just the two SIGUSR ones get this far.
                Gamed::ServerLog::Information(std::string(received == SIGUSR1 ? "SIGUSR1" : "SIGUSR2") + " ignored");
            }
            Gamed::ServerLog::Information("stopping");
            server.Stop();
        });
        server.Run();
        // Run can also end without a signal (the socket failed); wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
        // After a stop by signal the waiter is already past its loop, and the extra SIGTERM,
        // blocked in that thread, changes nothing. The join must come before the end of this
        // block, because the waiter holds server by reference.
        waiter.join();
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return 0;
}
