// The deployment's TLS front (deploy/nginx/) before a gamed, reached by the game's network backend
// over https with a CA made for the test.
#include "sdk/gameservices/NetworkGameServices.h"

#include "server/LocalGameService.h"
#include "server/ServerConfig.h"
#include "support/ChildProcess.h"
#include "support/Loopback.h"
#include "support/PumpUntilAnswered.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <fstream>
#include <memory>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Sdk::GameServices;
using GamedTest::LocalGameService;
namespace fs = std::filesystem;

constexpr const char* Board = BREVANTOLMIRADE_LEADERBOARD_ID;

// A CA of the test's own and a certificate it signed for localhost and 127.0.0.1.
void MakeCertificates(const fs::path& folder) {
    // The stream is a temporary, flushed and closed when this statement ends, so the file is
    // complete before openssl reads it as -extfile.
    std::ofstream(folder / "server.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    const std::string openssl = std::string(BREV_OPENSSL_PROGRAM) + " ";
    const std::string in = " -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    auto at = [&](const char* name) { return "'" + (folder / name).string() + "'"; };
    // The order matters: the third command signs the second's request with the first's key and
    // certificate.
    const std::string commands[] = {
        openssl + "req -x509 -newkey ec" + in + "-keyout " + at("ca.key") + " -out " + at("ca.pem") +
            " -days 2 -subj '/CN=Test CA' -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign",
        openssl + "req -newkey ec" + in + "-keyout " + at("server.key") + " -out " + at("server.csr") +
            " -subj /CN=localhost",
        openssl + "x509 -req -in " + at("server.csr") + " -CA " + at("ca.pem") + " -CAkey " + at("ca.key") +
            " -CAcreateserial -days 2 -extfile " + at("server.ext") + " -out " + at("server.pem"),
    };
    // ASSERT_EQ returns from this function alone, so the first failing command ends the loop but
    // not the test; callers have to look at HasFatalFailure() themselves.
    for (const auto& command : commands) ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The deployment's http-level part (client key, zones, upstream), its one service process replaced
// by the gamed given, each with the same parameters.
std::string DeployedUpstream(const std::vector<int>& gamedPorts) {
    std::string text = ReadText(fs::path(BREV_SOURCE_DIR) / "deploy/nginx/brevantolmirade.conf");
    // Keeps what stands before the first line starting with "server {"; Front writes a server
    // block of its own, with the test's ports and certificates.
    text = text.substr(0, text.find("\nserver {"));
    const std::string listed = "server 127.0.0.1:8080 ";
    std::size_t at = text.find(listed);
    std::size_t end = text.find('\n', at);
    std::string parameters = text.substr(at + listed.size(), end - at - listed.size());
    std::string servers;
    for (int port : gamedPorts) servers += "server 127.0.0.1:" + std::to_string(port) + " " + parameters + "\n    ";
    // Resumes after the old line's newline, since each generated line brings its own.
    return text.substr(0, at) + servers + text.substr(end + 1);
}

// nginx with the deployment's config, on its own ports and folder, in front of the gamed: TLS on
// Port(), and the same server in plain HTTP on PlainPort() for the test's own client.
class Front {
public:
    Front(const fs::path& folder, std::vector<int> gamedPorts)
        : port(TestSupport::Loopback::FreePort()), plainPort(TestSupport::Loopback::FreePort()) {
        std::string user;
        // Started by root, nginx would run its workers under an unprivileged account; naming
        // root's own keeps them under the account running the test. Otherwise the directive has no
        // use and is left out.
        if (geteuid() == 0) user = std::string("user ") + getpwuid(0)->pw_name + ";\n";
        // Streaming an fs::path writes it in double quotes, which nginx reads as one quoted
        // parameter. "daemon off" keeps nginx the direct child, so the signals ChildProcess sends
        // reach its master process. The temp paths replace the built-in ones, which the test's
        // user may not be able to write.
        std::ofstream(folder / "nginx.conf")
            << user << "worker_processes 1;\ndaemon off;\npid " << (folder / "nginx.pid") << ";\nerror_log "
            << (folder / "error.log") << " warn;\nevents { worker_connections 256; }\nhttp {\n"
            << "  access_log off;\n  client_body_temp_path " << (folder / "body") << ";\n  proxy_temp_path "
            << (folder / "proxy") << ";\n  fastcgi_temp_path " << (folder / "fastcgi") << ";\n  uwsgi_temp_path "
            << (folder / "uwsgi") << ";\n  scgi_temp_path " << (folder / "scgi") << ";\n"
            << DeployedUpstream(gamedPorts) << "\n"
            << "  server {\n    listen 127.0.0.1:" << port << " ssl;\n    listen 127.0.0.1:" << plainPort
            << ";\n    server_name localhost;\n"
            << "    ssl_certificate " << (folder / "server.pem") << ";\n    ssl_certificate_key "
            << (folder / "server.key") << ";\n    include "
            << (fs::path(BREV_SOURCE_DIR) / "deploy/nginx/brevantolmirade-gamed.conf") << ";\n  }\n}\n";
        // -e sends to the test's folder even what nginx reports before it has read error_log from
        // the config.
        nginx = std::make_unique<TestSupport::ChildProcess>(
            std::vector<std::string>{BREV_NGINX_PROGRAM, "-p", folder.string(), "-c", (folder / "nginx.conf").string(),
                                     "-e", (folder / "error.log").string()},
            folder / "nginx.out");
        // Waits up to about 10 s (1000 sleeps of 10 ms) and gives up early when nginx exits, as on
        // a config error. The constructor returns normally in either case, so a test must check
        // Up() before using the ports.
        for (int i = 0; i < 1000 && !Up() && nginx->Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int Port() const { return port; }
    int PlainPort() const { return plainPort; }
    bool Up() const { return TestSupport::Loopback::Accepts(port) && TestSupport::Loopback::Accepts(plainPort); }

private:
    int port, plainPort;
    std::unique_ptr<TestSupport::ChildProcess> nginx;
};

// The CA file OpenSSL takes in place of the system's store while this lives.
class TrustedCa {
public:
    explicit TrustedCa(const fs::path& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }
    ~TrustedCa() { unsetenv("SSL_CERT_FILE"); }
};

// Naming the interface here lets tests pass any backend. The result is a copy of the answer, empty
// when none came within the pump's default 10 s.
template <class T>
std::optional<T> Await(IGameServices& services, std::optional<T>& answer) {
    return TestSupport::PumpUntilAnswered(services, answer);
}

// No answer in time counts as false, just like a refused sign-in.
bool SignIn(IGameServices& services) {
    std::optional<bool> answer;
    services.AuthenticateSilently([&](bool ok) { answer = ok; });
    return Await(services, answer).value_or(false);
}

TEST(TlsFront, TheGamePlaysOverHttpsThroughTheFrontTrustingOnlyItsCa) {
    if (!LocalGameService::Available() || !fs::exists(BREV_NGINX_PROGRAM) || !fs::exists(BREV_OPENSSL_PROGRAM))
        GTEST_SKIP() << "nginx, openssl, redis-server or the gamed is missing (scripts/deps.sh server)";
    // Declared first so that it is destroyed last: nginx keeps its config, pid file and logs here
    // and must be stopped before the folder goes.
    TestSupport::TempFolder folder;
    MakeCertificates(folder.Path());
    if (HasFatalFailure()) return;
    LocalGameService service;
    Front front(folder.Path(), {service.Port()});
    ASSERT_TRUE(front.Up()) << "nginx did not start";
    const std::string url = "https://localhost:" + std::to_string(front.Port());
    NetworkOptions options;
    options.RequestTimeout = std::chrono::milliseconds(3000);

    // Without the test's CA the certificate is not trusted, and nothing is sent.
    {
        TestSupport::TempFolder data;
        NetworkGameServices stranger(url, data.Path(), "Ann", options);
        EXPECT_FALSE(SignIn(stranger));
    }

    // Set before ann is made, because OpenSSL looks the variable up when a client loads the
    // default CA store; a client that has already loaded it would not notice the change.
    TrustedCa trusted(folder.Path() / "ca.pem");
    TestSupport::TempFolder data;
    NetworkGameServices ann(url, data.Path(), "Ann", options);
    ASSERT_TRUE(SignIn(ann));
    std::optional<bool> reported;
    ann.ReportScore(2, Board, [&](bool ok) { reported = ok; });
    EXPECT_EQ(Await(ann, reported), std::optional<bool>(true));
    std::optional<ScorePage> page;
    ann.LoadScores(Board, LeaderboardStart::PlayerCentered, 5, LeaderboardCollection::Public,
                   LeaderboardTimeSpan::AllTime, [&](const ScorePage& loaded) { page = loaded; });
    // Has to be fatal, as the lines below dereference page. The score was acknowledged before the
    // page was asked for, so Ann's entry must be on it, and alone, since nobody else has played.
    ASSERT_TRUE(Await(ann, page));
    ASSERT_EQ(page->Scores.size(), 1u);
    EXPECT_EQ(page->Scores[0].PlayerName, "Ann");
    EXPECT_EQ(page->Scores[0].Value, 2);
}

// Two gamed behind the front, one of them stopped (hung): the requests it holds wait out the front's
// read timeout (a page then goes to the other, a score gets 504 and is sent again), and every other
// request is served by the other process at once.
TEST(TlsFront, OneOfTwoGamedHungLeavesTheOtherServing) {
    if (!LocalGameService::Available() || !fs::exists(BREV_NGINX_PROGRAM) || !fs::exists(BREV_OPENSSL_PROGRAM))
        GTEST_SKIP() << "nginx, openssl, redis-server or the gamed is missing (scripts/deps.sh server)";
    using Clock = std::chrono::steady_clock;
    TestSupport::TempFolder folder;
    MakeCertificates(folder.Path());
    if (HasFatalFailure()) return;
    // The players loop without a pause, and a request turned away for its rate would fail the
    // check for status 200 below.
    const std::string busy = R"({"requestsPerMinute": 100000, "boardRequestsPerMinute": 100000})";
    LocalGameService first(busy);
    // Both gamed use the first one's Redis, so a player signed in through one is known to the
    // other, whichever the front picks. The first is declared earlier and so outlives the second.
    LocalGameService second(busy, {}, "127.0.0.1:" + std::to_string(first.RedisPort()));
    Front front(folder.Path(), {first.Port(), second.Port()});
    ASSERT_TRUE(front.Up()) << "nginx did not start";
    const std::string board = std::string("/v1/leaderboards/") + Board + "/";
    struct Outcome {
        Clock::time_point Start;
        Clock::duration Took;
        int Status;
        bool Score;
    };
    constexpr int Players = 4;
    std::atomic<bool> stopping = false;
    // Guards outcomes while the players run; after the joins the test reads it without the lock.
    std::mutex mutex;
    std::vector<Outcome> outcomes;
    std::vector<std::thread> players;
    // p is copied because the loop goes on changing it; the rest can be captured by reference
    // since the threads are joined before those locals go.
    for (int p = 0; p < Players; ++p)
        players.emplace_back([&, p] {
            TestSupport::HttpClient client(front.PlainPort());
            // Well above the front's 3 s, so a held request ends with the front's answer and not
            // with an exception, which would leave the thread and terminate the program.
            client.SetReadTimeout(std::chrono::seconds(20));
            GamedTest::Player player = GamedTest::SignIn(client, "device-" + std::to_string(p), "P");
            for (int round = 1; !stopping; ++round) {
                auto start = Clock::now();
                // Odd rounds read and even ones write: round 1 asks for the page before the player
                // has any score, round 2 posts submission "s2". A fresh id each round makes every
                // post a new submission.
                bool score = round % 2 == 0;
                int status = score ? GamedTest::Call(client, "POST", board + "scores", player.Token,
                                                     {{"value", 2}, {"submissionId", "s" + std::to_string(round)}})
                                         .Status
                                   : GamedTest::Call(client, "GET", board + "around-me", player.Token).Status;
                std::lock_guard lock(mutex);
                outcomes.push_back({start, Clock::now() - start, status, score});
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // SIGSTOP freezes the process but leaves its sockets open, and the kernel still completes
    // connections to it. The front therefore meets silence, not a refusal, and has only its
    // timeout to go by.
    kill(first.GamedPid(), SIGSTOP);
    auto stopped = Clock::now();
    // Longer than the front's 3 s timeout, so the run also covers the time after the held requests
    // are released.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    stopping = true;
    for (auto& player : players) player.join();
    // Only after the joins, so that no held request is answered by the resumed process. It must
    // come before the services are destroyed, because a stopped process does not act on SIGTERM
    // until it continues.
    kill(first.GamedPid(), SIGCONT);

    int before = 0, after = 0, held = 0, refused = 0;
    Clock::duration slowestOther{};
    for (const auto& outcome : outcomes) {
        ++(outcome.Start < stopped ? before : after);
        // The front's read timeout is 3 s; what it held is answered within it and a retry.
        EXPECT_LT(outcome.Took, std::chrono::milliseconds(4500));
        if (outcome.Took > std::chrono::seconds(1)) ++held;
        else slowestOther = std::max(slowestOther, outcome.Took);
        // A 504 is accepted for a score alone; a page with that status fails the check below, as
        // the front should have tried the other process.
        if (outcome.Status == 504 && outcome.Score) ++refused;
        else EXPECT_EQ(outcome.Status, 200);
    }
    std::cout << "[          ] one of two gamed stopped: " << after << " requests after the stop, " << held
              << " held by it (then answered), " << refused << " score(s) 504, the rest within "
              << std::chrono::duration_cast<std::chrono::milliseconds>(slowestOther).count() << " ms\n";
    EXPECT_GT(before, 0);
    // At most one held request per player: the first timeout marks the process down.
    EXPECT_LE(held, Players);
    // Reachable even if all four players are held for 3 s: the last second then needs 25 requests
    // from each, or 40 ms per request.
    EXPECT_GT(after, 100);
    EXPECT_LT(slowestOther, std::chrono::seconds(1));
}

} // namespace
