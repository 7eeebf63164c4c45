/*
 * Runs the service on a temporary web root and checks, byte by byte over plain sockets, which
 * files it serves, with which headers, and which paths it refuses. Exchange writes the requests
 * and splits the reply stream into Answers, and Get is its form for one request. The fixture
 * builds the files and links before it starts the service, and tests then add, replace or age
 * files while it runs. The last test leaves HTTP out and drives the file cache directly with open
 * descriptors.
 */
#include "server/FileCache.h"
#include "server/LocalGameService.h"
#include "server/StaticFiles.h"
#include "support/Loopback.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using GamedTest::LocalGameService;

const std::string Index = "<!doctype html><title>page</title>";
// The length is given because the literal holds NUL bytes: 8 bytes of header plus 13 of text make
// 21. Without it the string would end at the first NUL and be empty.
const std::string Wasm("\0asm\1\0\0\0 module bytes", 21);

// Replaces a file that exists. The stream is a temporary, so it is flushed and closed before the
// function returns and the next request can see the bytes.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Answer {
    int Status = 0;
    std::map<std::string, std::string> Headers; // names in lower case
    std::string Body;

    // An absent header reads as an empty string, which lets tests compare with "" to say that a
    // header must not be there.
    std::string Header(const std::string& name) const {
        auto it = Headers.find(name);
        return it == Headers.end() ? std::string() : it->second;
    }
};

// Sends the requests on one connection, the last with "Connection: close", and reads the answers the
// way a browser frames them: no body after HEAD or a 304, else Content-Length bytes. Bytes left over
// after the last answer are a framing fault and fail the test.
std::vector<Answer> Exchange(int port, const std::vector<std::pair<std::string, std::string>>& requests) {
    std::string wire;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& [line, headers] = requests[i];
        // The headers argument is pasted in as it stands, so each header in it must end with its
        // own "\r\n".
        wire += line + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers;
        // Makes the server close after the last answer, which ends the read loop below at once
        // instead of after the receive timeout.
        if (i + 1 == requests.size()) wire += "Connection: close\r\n";
        wire += "\r\n";
    }
    int fd = TestSupport::Loopback::Connect(port, std::chrono::seconds(5));
    std::string in;
    if (fd >= 0) {
        // Limits each recv to five seconds, so a server that neither answers nor closes fails the
        // test instead of hanging it.
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        // The requests go out together, before an answer is read. MSG_NOSIGNAL turns a write to a
        // closed connection into an error rather than a SIGPIPE that would end the test program.
        if (send(fd, wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size())) {
            char buffer[4096];
            for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
                in.append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
    }
    std::vector<Answer> answers;
    std::size_t at = 0;
    for (const auto& request : requests) {
        std::size_t end = in.find("\r\n\r\n", at);
        // An incomplete or missing head ends the parse; the count check at the end then reports it
        // along with the bytes received.
        if (end == std::string::npos) break;
        Answer answer;
        std::string head = in.substr(at, end - at);
        // If the previous answer's length was wrong, or it had a body where none belongs, the
        // stream is out of step and this is where it shows.
        if (head.rfind("HTTP/1.1 ", 0) != 0) {
            ADD_FAILURE() << "not the head of an answer: " << head;
            break;
        }
        // "HTTP/1.1 " is 9 characters long, so the three digits of the status start at offset 9.
        answer.Status = std::stoi(head.substr(9, 3));
        // Here line is the offset of the line break before a header. In "HTTP/1.1 200 OK\r\nETag:
        // x" it is 15, the header starts at 17, and as no further break follows, the header runs
        // to the end and the loop stops.
        for (std::size_t line = head.find("\r\n"); line != std::string::npos;) {
            std::size_t next = head.find("\r\n", line + 2);
            std::string header = head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
            std::size_t colon = header.find(':');
            std::string name = header.substr(0, colon);
            // The parameter is unsigned char because tolower is undefined for negative values,
            // which a plain char can hold.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            // Expects exactly one space after the colon. If a name is repeated, the last value
            // wins.
            answer.Headers[name] = header.substr(colon + 2);
            line = next;
        }
        at = end + 4;
        bool bodyless = request.first.rfind("HEAD ", 0) == 0 || answer.Status == 304;
        if (!bodyless) {
            // A body needs a Content-Length here: stoul throws on the empty string that an absent
            // header gives, and that fails the test.
            std::size_t length = std::stoul(answer.Header("content-length"));
            answer.Body = in.substr(at, length);
            // Advances by the promised length even if fewer bytes arrived, so a truncated body
            // leaves at beyond the end of the input and fails the check below.
            at += length;
        }
        answers.push_back(std::move(answer));
    }
    EXPECT_EQ(answers.size(), requests.size()) << in;
    // The min keeps substr from throwing when at lies past the end, so a short body is reported as
    // a mismatch.
    EXPECT_EQ(at, in.size()) << "bytes after the last answer: " << in.substr(std::min(at, in.size()));
    return answers;
}

// When no answer could be parsed, the result is a default Answer with status 0, so callers can go
// on checking without indexing an empty vector.
Answer Get(int port, const std::string& path, const std::string& headers = "") {
    auto answers = Exchange(port, {{"GET " + path, headers}});
    return answers.empty() ? Answer{} : answers[0];
}

// A web root with the page's kinds of files, a folder outside it holding a secret, and the
// gamed serving the root beside the API.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SERVICE();
        root = base.Path() / "root";
        Write(root / "index.html", Index);
        Write(root / "game.wasm", Wasm);
        Write(root / "game.js", "console.log(1)");
        Write(root / "manifest.webmanifest", "{}");
        Write(root / "icons/icon-192.png", "\x89PNG");
        Write(root / "scenarios/a.json", "[]");
        Write(root / "blob.bin", "x");
        Write(root / ".hidden", "hidden");
        Write(base.Path() / "outside/secret.txt", "secret");
        // Three links lead out of the root in different ways: through a linked folder, straight to
        // a file, and by a relative target, which resolves from the root's own folder. The fourth
        // stays inside and must be served.
        fs::create_directory_symlink(base.Path() / "outside", root / "out");
        fs::create_symlink(base.Path() / "outside/secret.txt", root / "leak.txt");
        fs::create_symlink("../outside/secret.txt", root / "up.txt");
        fs::create_symlink("index.html", root / "inside.html");
        // The path goes into the JSON without escaping, so it must contain no quotes or
        // backslashes.
        service = std::make_unique<LocalGameService>(R"({"webRoot": ")" + root.string() + R"("})");
        port = service->Port();
    }

    // Members are destroyed in reverse order, so the service goes before the folder it serves
    // from.
    TestSupport::TempFolder base;
    fs::path root;
    std::unique_ptr<LocalGameService> service;
    int port = 0;
};

TEST_F(StaticFilesTest, ServesThePageBesideTheApiWithItsTypesAndHeaders) {
    struct Case {
        const char* Path;
        std::string Body;
        const char* Type;
    };
    // Some paths carry a second check: the doubled slash in "/icons//icon-192.png" and the query
    // in "?x=1" must not hinder the lookup, an unlisted extension falls back to
    // application/octet-stream, and a link that stays inside the root is followed.
    for (const Case& c :
         {Case{"/", Index, "text/html; charset=utf-8"}, Case{"/game.wasm", Wasm, "application/wasm"},
          Case{"/game.js", "console.log(1)", "text/javascript; charset=utf-8"},
          Case{"/manifest.webmanifest", "{}", "application/manifest+json"},
          Case{"/icons//icon-192.png", "\x89PNG", "image/png"}, Case{"/scenarios/a.json?x=1", "[]", "application/json"},
          Case{"/blob.bin", "x", "application/octet-stream"},
          Case{"/inside.html", Index, "text/html; charset=utf-8"}}) {
        Answer answer = Get(port, c.Path);
        EXPECT_EQ(answer.Status, 200) << c.Path;
        EXPECT_EQ(answer.Body, c.Body) << c.Path;
        EXPECT_EQ(answer.Header("content-type"), c.Type) << c.Path;
        EXPECT_EQ(answer.Header("cache-control"), "no-cache") << c.Path;
        EXPECT_EQ(answer.Header("x-content-type-options"), "nosniff") << c.Path;
        std::string policy = answer.Header("content-security-policy");
        EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
        EXPECT_FALSE(answer.Header("etag").empty()) << c.Path;
    }

    // Revalidation and HEAD, answered or refused, on one kept-alive connection: a body sent where none
    // belongs, or a length sent wrong, garbles the answers after it.
    std::string tag = Get(port, "/game.wasm").Header("etag");
    // The matching tag stands second in its list, so the server must look past the first entry.
    // With only "other" nothing matches and the full file comes back.
    auto answers = Exchange(port, {{"GET /game.wasm", "If-None-Match: \"other\", " + tag + "\r\n"},
                                   {"GET /game.wasm", "If-None-Match: \"other\"\r\n"},
                                   {"HEAD /game.wasm", ""},
                                   {"HEAD /missing.js", ""},
                                   {"HEAD /v1/nothing", ""},
                                   {"GET /game.js", ""}});
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[0].Status, 304);
    EXPECT_EQ(answers[0].Header("content-length"), "");
    EXPECT_EQ(answers[0].Header("etag"), tag);
    EXPECT_EQ(answers[1].Body, Wasm);
    EXPECT_EQ(answers[2].Status, 200);
    // A HEAD announces the 21 bytes a GET would send, though none follow.
    EXPECT_EQ(answers[2].Header("content-length"), std::to_string(Wasm.size()));
    EXPECT_EQ(answers[3].Status, 404);
    EXPECT_EQ(answers[4].Status, 404);
    EXPECT_EQ(answers[5].Status, 200);
    EXPECT_EQ(answers[5].Body, "console.log(1)");

    // A body for a file is refused before it is read.
    auto post = Exchange(port, {{"POST /index.html", "Content-Length: 1\r\n"}});
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(post[0].Status, 405);
    EXPECT_EQ(post[0].Header("allow"), "GET, HEAD");

    // The API answers on the same origin as before.
    auto client = service->Client();
    GamedTest::Player player = GamedTest::SignIn(*client, "device-web", "Web");
    EXPECT_FALSE(player.PlayerId.empty());
    Answer route = Get(port, "/v1/nothing");
    EXPECT_EQ(route.Status, 404);
    // The page's policy belongs to served files; this API answer must not carry it.
    EXPECT_EQ(route.Header("content-security-policy"), "");
}

TEST_F(StaticFilesTest, RefusesWhatLiesOutsideTheRootWhileServingThePage) {
    // A sparse file just over the cap: refused without reading it.
    int fd = open((root / "huge.wasm").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the file exceeds the cap by one byte yet takes next
    // to no disk space.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(Gamed::StaticFiles::MaxFileBytes + 1)), 0);
    close(fd);

    // The player keeps one connection open across the attacks.
    auto player = service->Client();
    // Covers plain and percent-encoded dot segments, encoded slashes, the outgoing links, hidden
    // names, an encoded NUL, backslashes and folders. They get the same 404 as the file that is
    // really missing, so the status doesn't tell what exists.
    for (const char* path :
         {"/../outside/secret.txt", "/%2e%2e/outside/secret.txt", "/icons/..%2f..%2f..%2foutside/secret.txt",
          "/out/secret.txt", "/leak.txt", "/up.txt", "/.hidden", "/icons/.%2e/.hidden", "/index.html%00.png",
          "/a\\..\\index.html", "/icons", "/icons/", "/missing.js"}) {
        Answer answer = Get(port, path);
        EXPECT_EQ(answer.Status, 404) << path;
        // Several of the paths contain this word themselves, so an error body that repeated the
        // path would fail here too.
        EXPECT_EQ(answer.Body.find("secret"), std::string::npos) << path;
        // Asking after each refusal shows that a bad path on another connection disturbs neither
        // this connection nor the page.
        auto page = player->Send("GET", "/");
        EXPECT_EQ(page.Body, Index);
    }
    Answer huge = Get(port, "/huge.wasm");
    EXPECT_EQ(huge.Status, 500);
    EXPECT_LT(huge.Body.size(), 100u);
    EXPECT_EQ(player->Send("GET", "/game.wasm").Body, Wasm);
}

// The copy sent is the one the client weighs highest (codings in any case, q-values honoured, brotli
// on a tie), among those not older than their file; each copy has its own ETag.
TEST_F(StaticFilesTest, SendsTheCompressedCopyTheClientPrefersWhenItIsCurrent) {
    // These are not real compressed streams. The service has to send them as they are, so the body
    // alone reveals which file was picked.
    const std::string gzipped = "\x1f\x8b packed", brotli = "\xce\xb2 packed";
    Write(root / "game.wasm.gz", gzipped);
    Write(root / "game.wasm.br", brotli);
    auto get = [&](const std::string& accept) {
        // An empty string sends no Accept-Encoding header at all, which is a different request
        // from one with an empty value.
        return Get(port, "/game.wasm", accept.empty() ? "" : "Accept-Encoding: " + accept + "\r\n");
    };
    struct Case {
        const char* Accept;
        const char* Coding;
    };
    std::map<std::string, std::string> tags;
    // A coding without a q-value weighs 1, so "GZIP, BR;q=0.5" picks gzip, and "br;q=0.5,
    // identity" picks the plain file. In "*;q=0, gzip" the star rules out br while gzip is named
    // itself. The weights 2 and x are invalid, and neither coding is then used.
    for (const Case& c : {Case{"br, gzip", "br"}, Case{"gzip, deflate, br", "br"}, Case{"Br", "br"},
                          Case{"GZIP, BR;q=0.5", "gzip"}, Case{"gzip;q=0.5, br;Q=0.4", "gzip"},
                          Case{"br;q=0.5, gzip;q=0.5", "br"}, Case{"deflate, x-gzip;q=0.5", "gzip"}, Case{"*", "br"},
                          Case{"*;q=0, gzip", "gzip"}, Case{"gzip;q=0, br;q=0.000", ""}, Case{"br;q=0.5, identity", ""},
                          Case{"identity", ""}, Case{"", ""}, Case{"br;q=2, gzip;q=x", ""}}) {
        Answer answer = get(c.Accept);
        std::string coding = c.Coding;
        EXPECT_EQ(answer.Status, 200) << c.Accept;
        EXPECT_EQ(answer.Body, coding == "br" ? brotli : coding == "gzip" ? gzipped : Wasm) << c.Accept;
        EXPECT_EQ(answer.Header("content-encoding"), coding) << c.Accept;
        EXPECT_EQ(answer.Header("content-type"), "application/wasm") << c.Accept;
        // Needed on the plain answer as well: a shared cache that stored it without Vary could
        // hand it to clients asking for another coding.
        EXPECT_EQ(answer.Header("vary"), "Accept-Encoding") << c.Accept;
        std::string& tag = tags[coding];
        // The first answer of each coding sets the tag that later ones must repeat; the empty key
        // stands for the plain file.
        if (tag.empty()) tag = answer.Header("etag");
        EXPECT_EQ(answer.Header("etag"), tag) << c.Accept;
    }
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_NE(tags["br"], tags["gzip"]);
    EXPECT_NE(tags["br"], tags[""]);
    EXPECT_EQ(Get(port, "/game.wasm", "Accept-Encoding: br\r\nIf-None-Match: " + tags["br"] + "\r\n").Status, 304);
    // The client holds the plain file but would now be sent the brotli copy, so its tag must not
    // yield a 304.
    EXPECT_EQ(Get(port, "/game.wasm", "Accept-Encoding: br\r\nIf-None-Match: " + tags[""] + "\r\n").Status, 200);

    // A copy older than its file is left over from an earlier build.
    timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "game.wasm.br").c_str(), times, 0), 0);
    // Brotli would win the tie, but its copy is now stale, so gzip is sent. Once that is aged too,
    // only the file itself is left.
    EXPECT_EQ(get("br, gzip").Body, gzipped);
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "game.wasm.gz").c_str(), times, 0), 0);
    EXPECT_EQ(get("br, gzip").Body, Wasm);
}

// The cache notices a file replaced under it, and a HEAD says the length of what a GET would get.
TEST_F(StaticFilesTest, ServesAFileAgainOnceItChanges) {
    // This first request gives the cache a chance to hold the 14-byte version before it is
    // replaced.
    EXPECT_EQ(Get(port, "/game.js").Body, "console.log(1)");
    Write(root / "game.js", "console.log(22)");
    // Moves the modification time back to two seconds after the epoch, so a check that looked only
    // for a newer time would miss the change.
    timespec times[2] = {{0, UTIME_OMIT}, {2, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "game.js").c_str(), times, 0), 0);
    // HEAD goes first, so its length of 15 can't come from a copy that the GET has just refreshed.
    auto answers = Exchange(port, {{"HEAD /game.js", ""}, {"GET /game.js", ""}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].Header("content-length"), "15");
    EXPECT_EQ(answers[1].Body, "console.log(22)");
}

// A copy still held by an answer is never pushed out (it would be counted nowhere); a file that finds
// no room beside held copies is its caller's alone until they are let go.
TEST(FileCache, KeepsCountingCopiesThatAnswersStillHold) {
    TestSupport::TempFolder folder;
    Write(folder.Path() / "a", std::string(60, 'a'));
    Write(folder.Path() / "b", std::string(60, 'b'));
    auto get = [&](Gamed::FileCache& cache, const char* name) {
        int fd = open((folder.Path() / name).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        fstat(fd, &info);
        auto copy = cache.Get(name, fd, info);
        // The descriptor is closed before the copy is used, so the bytes must have been read by
        // the time Get returns.
        close(fd);
        return copy;
    };
    // Room for one file of 60 bytes but not for two, since 60 + 60 = 120 exceeds 100.
    Gamed::FileCache cache(100);
    auto a = get(cache, "a");
    ASSERT_TRUE(a.Bytes && a.Kept);
    auto b = get(cache, "b");
    ASSERT_TRUE(b.Bytes);
    EXPECT_FALSE(b.Kept) << "a is still being sent";
    EXPECT_EQ(*b.Bytes, std::string(60, 'b'));
    // Only a is counted. The copy of b is complete and usable, but lies outside the cache's total.
    EXPECT_EQ(cache.HeldBytes(), 60u);
    // Drops the last outside hold on a, which allows the cache to evict it during the next call.
    a = {};
    b = get(cache, "b");
    EXPECT_TRUE(b.Kept) << "a is let go: it makes room";
    // Still 60, now for b: had a stayed as well, the total would be 120.
    EXPECT_EQ(cache.HeldBytes(), 60u);
}

} // namespace
