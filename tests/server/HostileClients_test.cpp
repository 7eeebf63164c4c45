// The gamed against clients that try to hold it: each attack runs while a legitimate player signs in.
#include "server/LocalGameService.h"
#include "server/ServerConfig.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using GamedTest::Call;
using GamedTest::LocalGameService;
using GamedTest::Player;
using GamedTest::SignIn;
using std::chrono::milliseconds;

// Open client connections, closed with this object.
struct Sockets {
    std::vector<int> Fds;
    ~Sockets() {
        for (int fd : Fds) close(fd);
    }
    // A connection from `from` (any address of 127.0.0.0/8); false when it could not be made.
    bool Open(const char* from, int port) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{}, remote{};
        local.sin_family = remote.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        remote.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
            close(fd);
            return false;
        }
        Fds.push_back(fd);
        return true;
    }
    void SendAll(std::string_view bytes) {
        for (int fd : Fds) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
};

long ResidentKb(pid_t pid) {
    std::string status = TestSupport::ReadText("/proc/" + std::to_string(pid) + "/status");
    std::size_t at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// How long a new player took to sign in, retrying refused connections and busy answers; nothing
// when it did not within the bound.
std::optional<milliseconds> TimeToSignIn(const LocalGameService& service, const std::string& device,
                                         milliseconds bound) {
    auto start = Clock::now();
    while (Clock::now() - start < bound) {
        auto client = service.Client();
        client->SetConnectTimeout(std::chrono::seconds(1));
        client->SetReadTimeout(std::chrono::seconds(2));
        try {
            SignIn(*client, device, "Legit");
            return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        } catch (const std::exception&) {
            std::this_thread::sleep_for(milliseconds(50));
        }
    }
    return std::nullopt;
}

TEST(HostileClients, DescriptorExhaustionNeitherSpinsNorStopsService) {
    REQUIRE_SERVICE();
    // 64 descriptors: the gamed's own (loops, Redis, log) leave room for a few dozen clients.
    LocalGameService service(R"({"idleTimeoutMs": 1000, "maxConnectionsPerAddress": 0})",
                             {"/usr/bin/prlimit", "--nofile=64:64", "--"});
    ASSERT_TRUE(TimeToSignIn(service, "device-warm", milliseconds(5000)));
    Sockets attackers;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(attackers.Open("127.0.0.2", service.Port()));
    std::this_thread::sleep_for(milliseconds(300));

    double before = TestSupport::CpuSeconds(service.GamedPid());
    std::this_thread::sleep_for(milliseconds(700));
    double used = TestSupport::CpuSeconds(service.GamedPid()) - before;
    EXPECT_LT(used, 0.25) << "event loops spun while out of descriptors";
    EXPECT_NE(service.GamedLog().find("out of file descriptors"), std::string::npos) << service.GamedLog();

    auto signedIn = TimeToSignIn(service, "device-legit", milliseconds(10'000));
    ASSERT_TRUE(signedIn) << "no legitimate sign-in while attackers held the descriptors\n" << service.GamedLog();
    EXPECT_LE(signedIn->count(), 8000);
}

TEST(HostileClients, BigBodiesWithoutATokenAreRefusedUnreadAndTheRestStayWithinTheBudget) {
    REQUIRE_SERVICE();
    LocalGameService service(R"({"bodyMemoryBytes": 12582912})");
    auto client = service.Client();
    Player ann = SignIn(*client, "device-ann", "Ann");
    long residentBefore = ResidentKb(service.GamedPid());

    // 300 clients announce 5 MiB saves without a token and trickle them; each gets 401 at once.
    Sockets anonymous;
    const char* addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(anonymous.Open(addresses[i % 3], service.Port()));
    anonymous.SendAll("PUT /v1/saves/a HTTP/1.1\r\nHost: x\r\nContent-Length: 5242880\r\n\r\n{\"data\":\"");
    // With a token, two bodies fit the 12 MiB budget and the third is turned away.
    Sockets signedIn;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(signedIn.Open("127.0.0.5", service.Port()));
    const std::string head = "PUT /v1/saves/a HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ann.Token +
                             "\r\nContent-Length: 5242880\r\n\r\n";
    for (int fd : signedIn.Fds) send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    for (int round = 0; round < 5; ++round) {
        anonymous.SendAll(std::string(1000, 'A'));
        signedIn.SendAll(std::string(1000, 'A'));
        std::this_thread::sleep_for(milliseconds(100));
    }
    auto legit = TimeToSignIn(service, "device-legit", milliseconds(5000));

    auto answer = [](int fd) {
        char chunk[1024];
        ssize_t n = recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        return n > 0 ? std::string(chunk, static_cast<std::size_t>(n)) : std::string();
    };
    int refused = 0;
    for (int fd : anonymous.Fds) refused += answer(fd).rfind("HTTP/1.1 401 ", 0) == 0;
    EXPECT_EQ(refused, 300);
    // The three heads may reach different event loops in either order: which one is turned away is
    // not fixed, only that one is and the other two are still being read.
    int busy = 0, reading = 0;
    for (int fd : signedIn.Fds) {
        std::string got = answer(fd);
        busy += got.rfind("HTTP/1.1 503 ", 0) == 0;
        reading += got.empty();
    }
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(reading, 2);
    long grown = ResidentKb(service.GamedPid()) - residentBefore;
    EXPECT_LT(grown, 48 * 1024) << "the gamed grew by " << grown << " KiB";
    ASSERT_TRUE(legit);
    EXPECT_LE(legit->count(), 2000);
}

// Clients pipelining HEADs and GETs of a large page file and reading none of the answers: HEAD reads
// nothing, GETs share the one cached copy, the answers' own bytes count against the budget, and the
// memory of the attack goes back once it ends.
TEST(HostileClients, PipelinedRequestsForALargeFileNeitherCopyNorKeepIt) {
    REQUIRE_SERVICE();
    TestSupport::TempFolder root;
    std::string wasm(2'200'000, '\0');
    for (std::size_t i = 0; i < wasm.size(); ++i) wasm[i] = static_cast<char>(i * 7919 % 251);
    std::ofstream(root.Path() / "game.wasm", std::ios::binary) << wasm;
    LocalGameService service(R"({"webRoot": ")" + root.Path().string() + R"("})");
    auto player = service.Client();
    ASSERT_EQ(player->Send("GET", "/game.wasm").Body, wasm);
    long start = ResidentKb(service.GamedPid());

    for (const char* method : {"HEAD", "GET"}) {
        Sockets attackers;
        for (int i = 0; i < 64; ++i) ASSERT_TRUE(attackers.Open(i % 2 ? "127.0.0.2" : "127.0.0.3", service.Port()));
        std::string requests;
        for (int i = 0; i < 16; ++i) requests += std::string(method) + " /game.wasm HTTP/1.1\r\nHost: x\r\n\r\n";
        attackers.SendAll(requests);
        long peak = 0;
        for (auto begin = Clock::now(); Clock::now() - begin < milliseconds(1500);) {
            peak = std::max(peak, ResidentKb(service.GamedPid()));
            std::this_thread::sleep_for(milliseconds(50));
        }
        auto client = service.Client();
        client->SetReadTimeout(std::chrono::seconds(5));
        EXPECT_EQ(client->Send("GET", "/game.wasm").Body, wasm) << method;
        EXPECT_TRUE(TimeToSignIn(service, std::string("device-legit-") + method, milliseconds(3000))) << method;
        peak = std::max(peak, ResidentKb(service.GamedPid()));
        EXPECT_LT(peak - start, 64 * 1024) << method << ": the gamed grew by " << peak - start << " KiB";
    }
#ifndef __SANITIZE_ADDRESS__ // the sanitizer holds freed memory back on purpose
    long after = ResidentKb(service.GamedPid());
    for (auto begin = Clock::now(); after - start > 16 * 1024 && Clock::now() - begin < std::chrono::seconds(5);) {
        std::this_thread::sleep_for(milliseconds(100));
        after = ResidentKb(service.GamedPid());
    }
    EXPECT_LE(after - start, 16 * 1024) << "the gamed kept " << after - start << " KiB after the attack";
#endif
}

TEST(HostileClients, SigtermStopsWithinFiveSecondsWhileClientsTrickle) {
    REQUIRE_SERVICE();
    LocalGameService service;
    auto client = service.Client();
    Player ann = SignIn(*client, "device-ann", "Ann");
    Sockets trickling;
    ASSERT_TRUE(trickling.Open("127.0.0.2", service.Port()));
    ASSERT_TRUE(trickling.Open("127.0.0.2", service.Port()));
    std::string body = "PUT /v1/saves/a HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ann.Token +
                       "\r\nContent-Length: 1000000\r\n\r\n";
    send(trickling.Fds[0], body.data(), body.size(), MSG_NOSIGNAL);
    send(trickling.Fds[1], "GET /v1/saves/a HTTP/1.1\r\nHost: x\r\n", 26, MSG_NOSIGNAL);
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        while (!done) {
            trickling.SendAll("x");
            std::this_thread::sleep_for(milliseconds(100));
        }
    });
    EXPECT_TRUE(TimeToSignIn(service, "device-legit", milliseconds(2000)));

    auto start = Clock::now();
    int status = service.StopGamed();
    auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    done = true;
    trickle.join();
    EXPECT_EQ(status, 0);
    EXPECT_LE(took.count(), 5000);
}

// A player's requests count per board and over all boards together, so inventing boards buys nothing.
TEST(HostileClients, RequestsSpreadOverBoardsShareOnePlayerLimit) {
    REQUIRE_SERVICE();
    {
        LocalGameService defaults;
        auto client = defaults.Client();
        Player ann = SignIn(*client, "device-ann", "Ann");
        EXPECT_EQ(Call(*client, "GET", "/v1/leaderboards/invented/around-me", ann.Token).Status, 404);
        EXPECT_EQ(
            Call(*client, "GET", "/v1/leaderboards/" BREVANTOLMIRADE_LEADERBOARD_ID "/around-me", ann.Token).Status,
            200);
    }
    LocalGameService service(
        R"({"requestsPerMinute": 3, "boardRequestsPerMinute": 5, "boards": {"*": {}, "listed": {}}})");
    auto client = service.Client();
    Player ann = SignIn(*client, "device-ann", "Ann");
    Player bob = SignIn(*client, "device-bob", "Bob");
    auto page = [&](const Player& player, const std::string& board) {
        return Call(*client, "GET", "/v1/leaderboards/" + board + "/around-me", player.Token).Status;
    };
    auto submit = [&](const Player& player, const std::string& board) {
        return Call(*client, "POST", "/v1/leaderboards/" + board + "/scores", player.Token,
                    {{"value", 2}, {"submissionId", "s-" + board}})
            .Status;
    };

    for (int i = 0; i < 5; ++i) EXPECT_EQ(page(ann, "board" + std::to_string(i)), 200) << i;
    EXPECT_EQ(page(ann, "board5"), 429);
    EXPECT_EQ(submit(ann, "board6"), 429);
    EXPECT_TRUE(service.Redis({"KEYS", "gs:lb:{board6}:*"}).empty()) << "a refused request left keys";

    // Another player is unaffected, and the per-board budget still holds within the overall one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(page(bob, "one"), 200);
    EXPECT_EQ(page(bob, "one"), 429);
    EXPECT_EQ(submit(bob, "wild"), 200);

    // Boards reached through "*" expire; listed ones stay.
    Player carol = SignIn(*client, "device-carol", "Carol");
    EXPECT_EQ(submit(carol, "listed"), 200);
    for (const char* suffix : {"z", "m", "n", "seq"}) {
        std::int64_t wild = std::stoll(service.Redis({"TTL", std::string("gs:lb:{wild}:") + suffix}).at(0));
        EXPECT_GT(wild, 0) << suffix;
        EXPECT_LE(wild, 30 * 24 * 3600);
        EXPECT_EQ(service.Redis({"TTL", std::string("gs:lb:{listed}:") + suffix}).at(0), "-1") << suffix;
    }
}

} // namespace
