#include "server/LocalGameService.h"
#include "server/StaticFiles.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using GamedTest::LocalGameService;

#define REQUIRE_SERVICE()                                                                   \
    if (!LocalGameService::Available()) GTEST_SKIP() << "redis-server or the gamed is missing"

const std::string Index = "<!doctype html><title>page</title>";
const std::string Wasm("\0asm\1\0\0\0 module bytes", 21);

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sends raw bytes to the server and reads until it closes.
std::string Exchange(int port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::string out;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return out;
}

// A web root with the page's kinds of files, a folder outside it holding a secret, and the
// gamed serving the root beside the API.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!LocalGameService::Available()) return;
        base = LocalGameService::Folder("web-root");
        root = base / "root";
        Write(root / "index.html", Index);
        Write(root / "game.wasm", Wasm);
        Write(root / "game.js", "console.log(1)");
        Write(root / "manifest.webmanifest", "{}");
        Write(root / "icons/icon-192.png", "\x89PNG");
        Write(root / "scenarios/a.json", "[]");
        Write(root / "blob.bin", "x");
        Write(root / ".hidden", "hidden");
        Write(base / "outside/secret.txt", "secret");
        fs::create_directory_symlink(base / "outside", root / "out");
        fs::create_symlink(base / "outside/secret.txt", root / "leak.txt");
        fs::create_symlink("../outside/secret.txt", root / "up.txt");
        fs::create_symlink("index.html", root / "inside.html");
        service = std::make_unique<LocalGameService>(R"({"webRoot": ")" + root.string() + R"("})");
    }
    void TearDown() override {
        service.reset();
        if (!base.empty()) fs::remove_all(base);
    }

    std::unique_ptr<httplib::Client> Client() const {
        auto client = service->Client();
        client->set_url_encode(false);
        client->set_keep_alive(true);
        client->set_decompress(false);
        return client;
    }

    fs::path base, root;
    std::unique_ptr<LocalGameService> service;
};

TEST_F(StaticFilesTest, ServesThePageBesideTheApiWithItsTypesAndHeaders) {
    REQUIRE_SERVICE();
    auto client = Client();
    struct Case {
        const char* Path;
        std::string Body;
        const char* Type;
    };
    for (const Case& c : {Case{"/", Index, "text/html; charset=utf-8"},
                          Case{"/game.wasm", Wasm, "application/wasm"},
                          Case{"/game.js", "console.log(1)", "text/javascript; charset=utf-8"},
                          Case{"/manifest.webmanifest", "{}", "application/manifest+json"},
                          Case{"/icons//icon-192.png", "\x89PNG", "image/png"},
                          Case{"/scenarios/a.json", "[]", "application/json"},
                          Case{"/blob.bin", "x", "application/octet-stream"},
                          Case{"/inside.html", Index, "text/html; charset=utf-8"}}) {
        auto reply = client->Get(c.Path);
        ASSERT_TRUE(reply) << c.Path;
        EXPECT_EQ(reply->status, 200) << c.Path;
        EXPECT_EQ(reply->body, c.Body) << c.Path;
        EXPECT_EQ(reply->get_header_value("Content-Type"), c.Type) << c.Path;
        EXPECT_EQ(reply->get_header_value("Cache-Control"), "no-cache") << c.Path;
        EXPECT_EQ(reply->get_header_value("X-Content-Type-Options"), "nosniff") << c.Path;
        std::string policy = reply->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
        EXPECT_FALSE(reply->get_header_value("ETag").empty()) << c.Path;
    }

    // Revalidation, HEAD and a refused method, on kept-alive connections: a wrong length in any of
    // them would garble the answers after it. A 304 carries no length at all, which this client
    // does not follow, so that one goes pipelined over a plain socket.
    std::string tag = client->Get("/game.wasm")->get_header_value("ETag");
    std::string raw = Exchange(service->Port(), "GET /game.wasm HTTP/1.1\r\nIf-None-Match: \"other\", " + tag +
                                                    "\r\n\r\nGET /game.js HTTP/1.1\r\nIf-None-Match: \"other\"\r\n"
                                                    "Connection: close\r\n\r\n");
    std::size_t second = raw.find("HTTP/1.1 200 OK");
    ASSERT_EQ(raw.rfind("HTTP/1.1 304 Not Modified\r\n", 0), 0u) << raw;
    ASSERT_NE(second, std::string::npos) << raw;
    EXPECT_EQ(raw.substr(0, second).find("Content-Length"), std::string::npos) << raw;
    EXPECT_TRUE(raw.ends_with("\r\n\r\nconsole.log(1)")) << raw;
    auto head = client->Head("/game.wasm");
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(Wasm.size()));
    auto post = client->Post("/index.html", "x", "text/plain");
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
    EXPECT_EQ(client->Get("/game.js")->body, "console.log(1)");

    // The API answers on the same origin as before.
    GamedTest::Player player = GamedTest::SignIn(*client, "device-web", "Web");
    EXPECT_FALSE(player.PlayerId.empty());
    auto route = client->Get("/v1/nothing");
    EXPECT_EQ(route->status, 404);
    EXPECT_EQ(route->get_header_value("Content-Security-Policy"), "");
}

TEST_F(StaticFilesTest, RefusesWhatLiesOutsideTheRootWhileServingThePage) {
    REQUIRE_SERVICE();
    // A sparse file just over the cap: refused without reading it.
    int fd = open((root / "huge.wasm").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(Gamed::StaticFiles::MaxFileBytes + 1)), 0);
    close(fd);

    auto attacker = Client();
    auto player = Client();
    for (const char* path : {"/../outside/secret.txt", "/%2e%2e/outside/secret.txt", "/icons/..%2f..%2f..%2foutside/secret.txt",
                             "/out/secret.txt", "/leak.txt", "/up.txt", "/.hidden", "/icons/.%2e/.hidden",
                             "/index.html%00.png", "/a\\..\\index.html", "/icons", "/icons/", "/missing.js"}) {
        auto reply = attacker->Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 404) << path;
        EXPECT_EQ(reply->body.find("secret"), std::string::npos) << path;
        auto page = player->Get("/");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->body, Index);
    }
    auto huge = attacker->Get("/huge.wasm");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 500);
    EXPECT_LT(huge->body.size(), 100u);
    EXPECT_EQ(player->Get("/game.wasm")->body, Wasm);
}

TEST_F(StaticFilesTest, SendsTheGzipCopyOnlyToClientsThatTakeItAndOnlyWhenItIsCurrent) {
    REQUIRE_SERVICE();
    const std::string packed = "\x1f\x8b packed";
    Write(root / "game.wasm.gz", packed);
    auto client = Client();
    auto get = [&](const std::string& accept) { return client->Get("/game.wasm", {{"Accept-Encoding", accept}}); };

    auto gzip = get("br, gzip");
    EXPECT_EQ(gzip->body, packed);
    EXPECT_EQ(gzip->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(gzip->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(gzip->get_header_value("Vary"), "Accept-Encoding");
    auto plain = get("identity");
    EXPECT_EQ(plain->body, Wasm);
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    EXPECT_NE(plain->get_header_value("ETag"), gzip->get_header_value("ETag"));
    EXPECT_EQ(get("gzip;q=0, br")->body, Wasm);
    EXPECT_EQ(get("deflate, gzip;q=0.5")->body, packed);

    // A copy older than its file is left over from an earlier build.
    timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "game.wasm.gz").c_str(), times, 0), 0);
    EXPECT_EQ(get("gzip")->body, Wasm);
}

}  // namespace
