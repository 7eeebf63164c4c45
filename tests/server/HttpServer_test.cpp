#include "server/HttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>
#include <string>
#include <thread>

namespace {

using Gamed::HttpExchange;
using Gamed::HttpLimits;
using Gamed::HttpServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Answers every request with what it saw: method, decoded path, rows parameter, token and body.
class EchoHandler : public Gamed::IHttpBatchHandler {
public:
    void HandleBatch(std::span<HttpExchange> batch, int loop) override {
        std::lock_guard guard(lock);
        for (auto& exchange : batch) {
            const auto& request = exchange.Request;
            auto rows = request.Param("rows");
            exchange.Response.Body = std::string(request.Method) + " " + std::string(request.Path) +
                                     " rows=" + rows.value_or("-") + " auth=" + std::string(request.Authorization) +
                                     " body=" + std::string(request.Body);
            if (request.Path == "/big") exchange.Response.Body.assign(1024 * 1024, 'b');
            if (request.Path == "/limited") {
                exchange.Response.Status = 429;
                exchange.Response.Headers.emplace_back("Retry-After", "7");
            }
            // Answered later, when the test releases it.
            if (request.Path.starts_with("/later")) {
                exchange.Deferred = true;
                later.push_back({loop, exchange.Ticket, std::string(request.Path)});
            }
            ++handled;
        }
    }
    void Collect(int loop, std::vector<Gamed::HttpLateAnswer>& done) override {
        std::lock_guard guard(lock);
        for (auto it = released.begin(); it != released.end();)
            if (it->Loop == loop) {
                Gamed::HttpLateAnswer answer{it->Ticket, {}};
                answer.Response.Body = "late " + it->Path;
                done.push_back(std::move(answer));
                it = released.erase(it);
            } else {
                ++it;
            }
    }
    // The deferred request for `path` gets its answer, as from a thread of the handler's own.
    void Release(HttpServer& server, const std::string& path) {
        int loop = -1;
        {
            std::lock_guard guard(lock);
            for (auto it = later.begin(); it != later.end(); ++it)
                if (it->Path == path) {
                    loop = it->Loop;
                    released.push_back(*it);
                    later.erase(it);
                    break;
                }
        }
        ASSERT_GE(loop, 0) << path << " was not deferred";
        std::thread([&server, loop] { server.WakeLoop(loop); }).join();
    }
    std::size_t Deferred() {
        std::lock_guard guard(lock);
        return later.size();
    }
    struct Later {
        int Loop;
        std::uint64_t Ticket;
        std::string Path;
    };
    std::vector<Later> later, released;
    // A body is worth reading only with the right token.
    bool Admit(const Gamed::HttpRequest& head, Gamed::HttpResponse& refusal) override {
        if (head.Authorization == "Bearer ok") return true;
        refusal.Status = 401;
        refusal.Body = R"({"error":"bad token"})";
        return false;
    }
    std::mutex lock;
    int handled = 0;
};

// A server on a free loopback port, running on its own threads for the life of the fixture.
class HttpServerTest : public ::testing::Test {
protected:
    // Small enough to cross with short strings: a 64-byte body passes and one of 65 is refused.
    static HttpLimits SmallLimits() {
        HttpLimits limits;
        limits.MaxBodyBytes = 64;
        limits.MaxHeaderBytes = 1024;
        return limits;
    }
    void SetUp() override { Start(SmallLimits()); }
    void TearDown() override { Halt(); }
    // Halting first lets a test replace the server that SetUp started. Bind with port 0 returns
    // the port the system chose, and `port` is set before the runner starts, so no other thread
    // touches it.
    void Start(HttpLimits limits) {
        Halt();
        server = std::make_unique<HttpServer>(handler, limits, 2);
        port = server->Bind("127.0.0.1", 0);
        runner = std::thread([this] { server->Run(); });
    }
    // The order matters: Stop makes Run return, join waits for that, and only then may the server
    // be destroyed under the thread. Without a server this does nothing, which covers the first
    // Start and a test that has already shut the server down itself.
    void Halt() {
        if (!server) return;
        server->Stop();
        runner.join();
        server.reset();
    }

    // A connection from `from`, any address of 127.0.0.0/8, so tests can play several clients. A
    // receive buffer of a few KiB makes a client that soon leaves the server holding its answers.
    int Connect(const char* from = "127.0.0.1", int receiveBufferBytes = 0) const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        // Has to come before connect, because the handshake already announces a receive window
        // based on this buffer.
        if (receiveBufferBytes > 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof(receiveBufferBytes));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        // The local port stays 0, so the system picks one and only the source address is fixed;
        // that address is what the per-address limit counts by.
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Keeps a silent server from hanging a test: after 5 s without data recv fails, and the
        // read helpers return what they have.
        timeval wait{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        return fd;
    }
    // Whether the server closed the connection (it reads nothing more than EOF within the wait).
    static bool ClosedWithin(int fd, std::chrono::milliseconds wait) {
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs. The
        // limit applies to each recv, so arriving data starts the wait afresh, and a wait of 0
        // would mean no timeout at all.
        timeval limit{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        char chunk[4096];
        for (;;) {
            ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            // A reset counts as a close too, since a server that closes with unread input sends a
            // reset instead of an orderly end.
            if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
            if (n < 0) return false;
        }
    }
    // One request on a fresh connection from `from`; the answer, or nothing when the server closed first.
    std::string Ask(const char* from, std::string_view request) const {
        int fd = Connect(from);
        // The result is ignored on purpose: the server may already have closed the connection, and
        // the empty answer then tells the caller. MSG_NOSIGNAL turns the broken pipe into an error
        // instead of a signal that kills the test program.
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string answer = ReadResponses(fd, 1);
        close(fd);
        return answer;
    }
    static void Send(int fd, std::string_view bytes) {
        // A short send fails the test, but ASSERT returns only from this helper, so the calling
        // test carries on.
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Everything the server sends until it closes the connection (or 5 s pass).
    static std::string ReadToClose(int fd) {
        std::string all;
        char chunk[4096];
        for (ssize_t n; (n = recv(fd, chunk, sizeof(chunk), 0)) > 0;) all.append(chunk, static_cast<std::size_t>(n));
        return all;
    }
    // Reads until `count` complete responses have arrived.
    static std::string ReadResponses(int fd, int count) {
        std::string all;
        char chunk[4096];
        // Walks the responses from the start of the buffer after each read. One ends 4 bytes of
        // blank line plus its Content-Length after its headers: with the header end found at 80
        // and a length of 38, the next response starts at 122. Asking for the blank line first
        // ensures that the digits of the length have all arrived.
        auto complete = [&] {
            std::size_t at = 0;
            for (int i = 0; i < count; ++i) {
                std::size_t head = all.find("\r\n\r\n", at);
                std::size_t length = all.find("Content-Length: ", at);
                if (head == std::string::npos || length == std::string::npos) return false;
                std::size_t end = head + 4 + std::stoul(all.substr(length + 16));
                if (all.size() < end) return false;
                at = end;
            }
            return true;
        };
        while (!complete()) {
            ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            // On a close or timeout the partial text is returned, and the caller's search for the
            // expected answer fails on it.
            if (n <= 0) break;
            all.append(chunk, static_cast<std::size_t>(n));
        }
        return all;
    }

    // Declared before `server`, so it is destroyed after the server that refers to it.
    EchoHandler handler;
    std::unique_ptr<HttpServer> server;
    std::thread runner;
    int port = 0;
};

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    int fd = Connect();
    Send(fd, "GET /v1/one?rows=3 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t1\r\n\r\n"
             "POST /v1/two HTTP/1.1\r\nHost: x\r\ncontent-length: 5\r\n\r\nhello"
             "GET /v1/thr%65e?rows=%34%32&x=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string answers = ReadResponses(fd, 3);
    std::size_t one = answers.find("GET /v1/one rows=3 auth=Bearer t1 body=");
    std::size_t two = answers.find("POST /v1/two rows=- auth= body=hello");
    std::size_t three = answers.find("GET /v1/three rows=42");
    ASSERT_NE(one, std::string::npos) << answers;
    ASSERT_NE(two, std::string::npos) << answers;
    ASSERT_NE(three, std::string::npos) << answers;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(answers.find("Connection: close"), std::string::npos);
    close(fd);
}

// Answers the handler gives later hold back the ones after them on their connection, and only those:
// another client is served meanwhile, and a client that leaves before its late answer costs nothing.
TEST_F(HttpServerTest, LateAnswersKeepTheirConnectionsOrderAndHoldUpNoOtherClient) {
    auto waitDeferred = [&](std::size_t count) {
        for (int i = 0; i < 500 && handler.Deferred() < count; ++i) std::this_thread::sleep_for(milliseconds(2));
        ASSERT_EQ(handler.Deferred(), count);
    };
    int waiting = Connect();
    Send(waiting, "GET /later/1 HTTP/1.1\r\nHost: x\r\n\r\n"
                  "GET /now/2 HTTP/1.1\r\nHost: x\r\n\r\n"
                  "GET /later/3 HTTP/1.1\r\nHost: x\r\n\r\n");
    waitDeferred(2);
    int leaving = Connect();
    Send(leaving, "GET /later/gone HTTP/1.1\r\nHost: x\r\n\r\n");
    waitDeferred(3);
    close(leaving);
    // Sent while its connection waits: read once the answers before it are out.
    Send(waiting, "GET /now/4 HTTP/1.1\r\nHost: x\r\n\r\n");

    std::string other = Ask("127.0.0.2", "GET /now/other HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(other.find("GET /now/other"), std::string::npos) << other;
    handler.Release(*server, "/later/3");
    handler.Release(*server, "/later/gone");
    std::this_thread::sleep_for(milliseconds(200));
    char peek;
    EXPECT_LT(recv(waiting, &peek, 1, MSG_PEEK | MSG_DONTWAIT), 0) << "an answer went out before the one ahead of it";
    handler.Release(*server, "/later/1");
    std::string answers = ReadResponses(waiting, 4);
    std::size_t at = 0;
    for (const char* expected : {"late /later/1", "GET /now/2", "late /later/3", "GET /now/4"}) {
        std::size_t found = answers.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " missing or out of order in:\n" << answers;
        at = found;
    }
    close(waiting);
    EXPECT_NE(Ask("127.0.0.1", "GET /now/after HTTP/1.1\r\nHost: x\r\n\r\n").find("GET /now/after"), std::string::npos);
}

// A body stays in the body budget until its answer comes, however late, and after its client left:
// late answers cannot pile bodies up past the budget, while a request without a body is still served.
TEST_F(HttpServerTest, LateAnswersKeepTheirBodiesInTheBudget) {
    HttpLimits limits = SmallLimits();
    limits.BodyMemoryBytes = 128;
    Start(limits);
    const std::string head = "HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ok\r\nContent-Length: 64\r\n\r\n";
    auto put = [&](int fd, const std::string& path) {
        Send(fd, "PUT " + path + " " + head);
        std::this_thread::sleep_for(milliseconds(50)); // the head alone: its body is admitted into the budget
        Send(fd, std::string(64, 'x'));
    };
    int first = Connect("127.0.0.2"), second = Connect("127.0.0.3");
    put(first, "/later/a");
    put(second, "/later/b");
    for (int i = 0; i < 500 && handler.Deferred() < 2; ++i) std::this_thread::sleep_for(milliseconds(2));
    ASSERT_EQ(handler.Deferred(), 2u);
    close(second);
    std::this_thread::sleep_for(milliseconds(50));

    int third = Connect("127.0.0.4");
    Send(third, "PUT /now/c " + head);
    EXPECT_EQ(ReadResponses(third, 1).rfind("HTTP/1.1 503 ", 0), 0u) << "a third body went past the budget";
    close(third);
    EXPECT_NE(Ask("127.0.0.5", "GET /now/d HTTP/1.1\r\nHost: x\r\n\r\n").find("GET /now/d"), std::string::npos);

    handler.Release(*server, "/later/a");
    handler.Release(*server, "/later/b");
    EXPECT_NE(ReadResponses(first, 1).find("late /later/a"), std::string::npos);
    close(first);
    // Both answers came (one to a client that had gone): their bodies' budget is back.
    bool admitted = false;
    for (int attempt = 0; attempt < 40 && !admitted; ++attempt) {
        int fd = Connect("127.0.0.6");
        put(fd, "/now/e");
        admitted = ReadResponses(fd, 1).find("body=" + std::string(64, 'x')) != std::string::npos;
        close(fd);
    }
    EXPECT_TRUE(admitted) << "the budget did not come back with the late answers";
}

TEST_F(HttpServerTest, RequestArrivingByteByByteIsAnsweredOnce) {
    int fd = Connect();
    std::string request =
        "PUT /v1/saves/a HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ok\r\nContent-Length: 4\r\n\r\ndata";
    for (char c : request) {
        Send(fd, std::string_view(&c, 1));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::string answer = ReadResponses(fd, 1);
    EXPECT_NE(answer.find("PUT /v1/saves/a rows=- auth=Bearer ok body=data"), std::string::npos) << answer;
    std::lock_guard guard(handler.lock);
    EXPECT_EQ(handler.handled, 1);
    close(fd);
}

TEST_F(HttpServerTest, ExpectContinueGetsTheGoAheadBeforeTheBody) {
    int fd = Connect();
    Send(fd, "POST /v1/x HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ok\r\nExpect: 100-continue\r\nContent-Length: "
             "2\r\n\r\n");
    char chunk[256];
    ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(chunk, static_cast<std::size_t>(n)), "HTTP/1.1 100 Continue\r\n\r\n");
    Send(fd, "ok");
    EXPECT_NE(ReadResponses(fd, 1).find("body=ok"), std::string::npos);
    close(fd);
}

TEST_F(HttpServerTest, HeadersAndStatusOfTheHandlerGoOut) {
    int fd = Connect();
    Send(fd, "GET /limited HTTP/1.1\r\nHost: x\r\n\r\n"
             "GET /v1/a HTTP/1.1\r\nHost: x\r\nX-Request-Id: from-proxy.1\r\n\r\n"
             "GET /v1/b HTTP/1.1\r\nHost: x\r\nX-Request-Id: not a token\r\n\r\n");
    std::string answers = ReadResponses(fd, 3);
    EXPECT_EQ(answers.rfind("HTTP/1.1 429 Too Many Requests\r\n", 0), 0u) << answers;
    std::string first = answers.substr(0, answers.find("\r\n\r\n"));
    EXPECT_NE(first.find("\r\nRetry-After: 7"), std::string::npos);
    EXPECT_NE(first.find("\r\nContent-Type: application/json"), std::string::npos);
    // Every answer says nosniff and carries its request's id: a proxy's plain one, else one made here.
    std::size_t sniff = 0, ids = 0;
    for (std::size_t at = 0; (at = answers.find("\r\nX-Content-Type-Options: nosniff\r\n", at)) != std::string::npos;
         ++at)
        ++sniff;
    for (std::size_t at = 0; (at = answers.find("\r\nX-Request-Id: ", at)) != std::string::npos; ++at) ++ids;
    EXPECT_EQ(sniff, 3u) << answers;
    EXPECT_EQ(ids, 3u) << answers;
    EXPECT_NE(answers.find("\r\nX-Request-Id: from-proxy.1\r\n"), std::string::npos);
    EXPECT_EQ(answers.find("not a token\r\n"), std::string::npos);
    close(fd);
}

// Pipelined requests the client sent before it half-closed are all answered, past the per-turn share,
// and then the connection closes.
TEST_F(HttpServerTest, HalfClosedClientGetsEveryAnswer) {
    int fd = Connect();
    std::string requests;
    for (int i = 0; i < 100; ++i) requests += "GET /v1/n" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    Send(fd, requests);
    shutdown(fd, SHUT_WR);
    std::string answers = ReadToClose(fd);
    close(fd);
    std::size_t count = 0;
    for (std::size_t at = 0; (at = answers.find("HTTP/1.1 200 OK", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 100u);
    EXPECT_NE(answers.find("GET /v1/n99 "), std::string::npos);
}

// A go-ahead for a body goes out after the answers to the requests pipelined before it.
TEST_F(HttpServerTest, ContinueFollowsTheEarlierAnswers) {
    int fd = Connect();
    Send(fd, "GET /v1/first HTTP/1.1\r\nHost: x\r\n\r\n"
             "POST /v1/x HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ok\r\nExpect: 100-continue\r\n"
             "Content-Length: 2\r\n\r\n");
    std::string got;
    char chunk[4096];
    while (got.find("100 Continue\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        ASSERT_GT(n, 0) << got;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got.rfind("HTTP/1.1 200 OK", 0), 0u) << got;
    EXPECT_LT(got.find("GET /v1/first"), got.find("100 Continue")) << got;
    Send(fd, "ok");
    EXPECT_NE(ReadResponses(fd, 1).find("body=ok"), std::string::npos);
    close(fd);
}

// An HTTP/1.0 client that asks to keep the connection is told it stays, and it does.
TEST_F(HttpServerTest, Http10KeepAliveIsAnsweredAsKept) {
    int fd = Connect();
    Send(fd, "GET /v1/a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    std::string first = ReadResponses(fd, 1);
    EXPECT_NE(first.find("\r\nConnection: keep-alive\r\n"), std::string::npos) << first;
    Send(fd, "GET /v1/b HTTP/1.0\r\n\r\n");
    std::string second = ReadToClose(fd);
    EXPECT_NE(second.find("GET /v1/b"), std::string::npos) << second;
    EXPECT_NE(second.find("Connection: close"), std::string::npos) << second;
    close(fd);
}

// Requests the HTTP layer refuses itself: each gets one error answer and the connection closes.
TEST_F(HttpServerTest, MalformedOrOversizedRequestsGetAnErrorAndAClose) {
    struct Case {
        std::string Request;
        std::string Status;
        std::string Error;
    };
    const Case cases[] = {
        {"POST /v1/x HTTP/1.1\r\nHost: x\r\nContent-Length: 65\r\n\r\n" + std::string(65, 'x'), "413",
         "request body too large"},
        {"POST /v1/x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "400",
         "request bodies need a Content-Length"},
        {"GET /v1/x HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(2000, 'p') + "\r\n\r\n", "400",
         "request headers too large"},
        {"GET /v1/x HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", "400", "bad request"},
        {"GET /v1/%zz HTTP/1.1\r\nHost: x\r\n\r\n", "400", "bad request"},
        {"GET v1 HTTP/1.1\r\nHost: x\r\n\r\n", "400", "bad request"},
        {"GET /v1 HTTP/2.0\r\n\r\n", "400", "bad request"},
        {" folded\r\n\r\n", "400", "bad request"},
        // Lines end in CRLF only, a header value holds no CR, LF or NUL, and an HTTP/1.1 request names
        // exactly one host: proxies in front may read any of these differently.
        {"GET /v1/x HTTP/1.1\nHost: x\n\n", "400", "bad request"},
        {"GET /v1/x HTTP/1.1\r\nHost: x\nX-Smuggled: 1\r\n\r\n", "400", "bad request"},
        {"GET /v1/x HTTP/1.1\r\nHost: x\r\nX-Value: a\rb\r\n\r\n", "400", "bad request"},
        {std::string("GET /v1/x HTTP/1.1\r\nHost: x\r\nX-Value: a\0b\r\n\r\n", 45), "400", "bad request"},
        {"GET /v1/x HTTP/1.1\r\n\r\n", "400", "bad request"},
        {"GET /v1/x HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", "400", "bad request"},
    };
    for (const auto& c : cases) {
        int fd = Connect();
        Send(fd, c.Request);
        auto start = Clock::now();
        std::string answer = ReadToClose(fd);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << "no prompt answer to " << c.Request;
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + c.Status + " ", 0), 0u) << c.Request << "\n" << answer;
        EXPECT_NE(answer.find("{\"error\":\"" + c.Error + "\"}"), std::string::npos) << answer;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
        close(fd);
    }
    std::lock_guard guard(handler.lock);
    EXPECT_EQ(handler.handled, 0);
}

TEST_F(HttpServerTest, ClosesAfterTheAnswerWhenTheClientAsks) {
    for (std::string request :
         {"GET /v1/a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "GET /v1/a HTTP/1.0\r\n\r\n"}) {
        int fd = Connect();
        Send(fd, request);
        std::string answer = ReadToClose(fd);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
        close(fd);
    }
}

TEST_F(HttpServerTest, ClientThatHangsUpMidRequestLeavesTheServerServing) {
    int gone = Connect();
    Send(gone, "POST /v1/x HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
    close(gone);
    int fd = Connect();
    Send(fd, "GET /v1/after HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(ReadResponses(fd, 1).find("GET /v1/after"), std::string::npos);
    close(fd);
}

// Clients that each send one byte every 100 ms, and when the server cut each of them.
struct Tricklers {
    std::vector<int> Fds;
    // Runs parallel to Fds; an empty entry means the connection was still open when Run ended.
    std::vector<std::optional<milliseconds>> ClosedAfter;

    // Visits the open connections in rounds of about 100 ms, which is also the precision of the
    // recorded times. Returns early once all of them are cut.
    void Run(milliseconds longest) {
        ClosedAfter.assign(Fds.size(), std::nullopt);
        auto start = Clock::now();
        while (Clock::now() - start < longest) {
            bool anyOpen = false;
            for (std::size_t i = 0; i < Fds.size(); ++i) {
                if (ClosedAfter[i]) continue;
                char byte = 'x', chunk[512];
                ssize_t got = recv(Fds[i], chunk, sizeof(chunk), MSG_DONTWAIT);
                // An error answer still waiting is read and dropped, and the cut is then noticed
                // in this or a later round. A send that would block counts as a cut as well, but
                // some fifty bytes in 5 s do not fill a socket buffer.
                bool cut = got == 0 || (got < 0 && errno == ECONNRESET) ||
                           send(Fds[i], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0;
                if (cut) ClosedAfter[i] = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
                anyOpen = anyOpen || !cut;
            }
            if (!anyOpen) break;
            std::this_thread::sleep_for(milliseconds(100));
        }
    }
    ~Tricklers() {
        for (int fd : Fds) close(fd);
    }
};

// Connections that trickle their headers or their bodies fill every slot; each is cut at the deadline
// of its phase however steadily it sends, and a client waiting for a slot is then served.
TEST_F(HttpServerTest, TricklingClientsAreCutAtTheirPhaseDeadlineAndOthersAreServed) {
    HttpLimits limits = SmallLimits();
    limits.MaxConnections = 6;
    limits.MaxConnectionsPerAddress = 0;
    limits.IdleTimeout = milliseconds(500);
    limits.HeaderTimeout = milliseconds(500);
    limits.MinBodyBytesPerSecond = 64; // a 64-byte body: 0.5 s allowance + 1 s
    Start(limits);

    Tricklers heads, bodies;
    for (int i = 0; i < 3; ++i) {
        heads.Fds.push_back(Connect("127.0.0.2"));
        Send(heads.Fds.back(), "GET /v1/slow HTTP/1.1\r\nHost: x\r\nX-Pad: ");
        bodies.Fds.push_back(Connect("127.0.0.2"));
        Send(bodies.Fds.back(),
             "PUT /v1/slow HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ok\r\nContent-Length: 64\r\n\r\n");
    }
    std::optional<milliseconds> servedAfter;
    std::thread legit([&] {
        auto start = Clock::now();
        while (!servedAfter && Clock::now() - start < std::chrono::seconds(5)) {
            if (Ask("127.0.0.1", "GET /v1/legit HTTP/1.1\r\nHost: x\r\n\r\n").find("GET /v1/legit") !=
                std::string::npos)
                servedAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
            else std::this_thread::sleep_for(milliseconds(50));
        }
    });
    std::thread bodyTrickle([&] { bodies.Run(std::chrono::seconds(5)); });
    heads.Run(std::chrono::seconds(5));
    bodyTrickle.join();
    legit.join();

    for (auto& cut : heads.ClosedAfter) {
        ASSERT_TRUE(cut) << "a trickled header held its connection for 5 s";
        EXPECT_LE(cut->count(), 2000);
    }
    for (auto& cut : bodies.ClosedAfter) {
        ASSERT_TRUE(cut) << "a trickled body held its connection for 5 s";
        EXPECT_GE(cut->count(), 1000) << "the body was cut before its rate allowance";
        EXPECT_LE(cut->count(), 3500);
    }
    ASSERT_TRUE(servedAfter) << "no slot freed for a legitimate client";
    EXPECT_LE(servedAfter->count(), 2500);
}

TEST_F(HttpServerTest, BodiesAreReadOnlyAfterTheirTokenAndWithinTheBudget) {
    HttpLimits limits = SmallLimits();
    limits.MaxBodyBytes = 1000;
    limits.BodyMemoryBytes = 2000;
    Start(limits);
    const std::string big = "PUT /v1/big HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n";

    // A refused token is answered at once, without the body (nor a go-ahead for it).
    for (std::string extra :
         {"Authorization: Bearer bad\r\n", "Authorization: Bearer bad\r\nExpect: 100-continue\r\n"}) {
        int fd = Connect();
        Send(fd, big + extra + "\r\n");
        std::string answer = ReadToClose(fd);
        EXPECT_EQ(answer.rfind("HTTP/1.1 401 ", 0), 0u) << answer;
        EXPECT_NE(answer.find("bad token"), std::string::npos);
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
        close(fd);
    }

    // Two bodies under way fill the budget: a third gets 503 before sending it, a complete request still goes.
    int first = Connect(), second = Connect();
    for (int fd : {first, second}) Send(fd, big + "Authorization: Bearer ok\r\n\r\n" + std::string(10, 'a'));
    std::this_thread::sleep_for(milliseconds(100));
    int third = Connect();
    Send(third, big + "Authorization: Bearer ok\r\n\r\n");
    std::string busy = ReadToClose(third);
    close(third);
    EXPECT_EQ(busy.rfind("HTTP/1.1 503 ", 0), 0u) << busy;
    EXPECT_NE(busy.find("Retry-After: 1"), std::string::npos);
    EXPECT_NE(
        Ask("127.0.0.1", "POST /v1/small HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello").find("body=hello"),
        std::string::npos);

    // A finished body hands its share back.
    Send(first, std::string(990, 'b'));
    std::string done = ReadResponses(first, 1);
    EXPECT_NE(done.find("body=" + std::string(10, 'a') + std::string(990, 'b')), std::string::npos) << done;
    int fourth = Connect();
    Send(fourth, big + "Authorization: Bearer ok\r\n\r\n");
    std::this_thread::sleep_for(milliseconds(50));
    Send(fourth, std::string(1000, 'c'));
    EXPECT_NE(ReadResponses(fourth, 1).find("HTTP/1.1 200 OK"), std::string::npos);
    for (int fd : {first, second, fourth}) close(fd);
}

TEST_F(HttpServerTest, ConnectionsFromOneAddressAreCapped) {
    HttpLimits limits = SmallLimits();
    limits.MaxConnectionsPerAddress = 3;
    Start(limits);
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(Connect("127.0.0.2"));
        Send(held.back(), "GET /v1/a HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_NE(ReadResponses(held.back(), 1).find("200 OK"), std::string::npos);
    }
    int over = Connect("127.0.0.2");
    EXPECT_TRUE(ClosedWithin(over, milliseconds(2000)));
    close(over);
    EXPECT_NE(Ask("127.0.0.3", "GET /v1/other HTTP/1.1\r\nHost: x\r\n\r\n").find("GET /v1/other"), std::string::npos);

    // The count follows closes: one slot of the address frees with its connection.
    close(held.back());
    held.pop_back();
    bool served = false;
    for (int attempt = 0; attempt < 20 && !served; ++attempt) {
        served =
            Ask("127.0.0.2", "GET /v1/again HTTP/1.1\r\nHost: x\r\n\r\n").find("GET /v1/again") != std::string::npos;
        if (!served) std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_TRUE(served);
    for (int fd : held) close(fd);
}

// Answers may take long at the minimum rate, but a client that takes none of them for the idle timeout
// (pipelining requests and never reading) loses its connection.
TEST_F(HttpServerTest, ClientThatStopsTakingItsAnswersIsCut) {
    HttpLimits limits = SmallLimits();
    limits.IdleTimeout = milliseconds(500);
    limits.MinBodyBytesPerSecond = 1;
    Start(limits);
    int fd = Connect("127.0.0.1", 4096);

    // Requests until neither side's buffers take more: the server is left holding answers.
    std::string requests;
    for (int i = 0; i < 256; ++i) requests += "GET /v1/" + std::string(100, 'p') + " HTTP/1.1\r\nHost: x\r\n\r\n";
    auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(5) &&
           send(fd, requests.data(), requests.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {}
    std::optional<milliseconds> cutAfter;
    auto stalled = Clock::now();
    while (!cutAfter && Clock::now() - stalled < std::chrono::seconds(4)) {
        char byte = 'x';
        if (send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            cutAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - stalled);
        else std::this_thread::sleep_for(milliseconds(50));
    }
    close(fd);
    ASSERT_TRUE(cutAfter) << "a client that read nothing held its connection for 4 s";
    EXPECT_LE(cutAfter->count(), 2500);
    EXPECT_NE(Ask("127.0.0.1", "GET /v1/after HTTP/1.1\r\nHost: x\r\n\r\n").find("GET /v1/after"), std::string::npos);
}

// Answers a client does not take count against one budget: past it, other requests get 503 before any
// work is done for them, until the answers are taken or their client goes.
TEST_F(HttpServerTest, AnswersNotTakenCountAgainstTheBudget) {
    HttpLimits limits = SmallLimits();
    limits.AnswerMemoryBytes = 4 * 1024 * 1024;
    Start(limits);
    int hoarder = Connect("127.0.0.1", 4096);
    std::string requests;
    for (int i = 0; i < 16; ++i) requests += "GET /big HTTP/1.1\r\nHost: x\r\n\r\n";
    Send(hoarder, requests); // 16 MiB of answers, more than the sockets between can take
    auto handled = [this] {
        std::lock_guard guard(handler.lock);
        return handler.handled;
    };
    // The answers are counted once they are written out after the batch, which a loaded machine may take
    // a while to reach (on another loop, meanwhile): until then a request is still served.
    std::string busy;
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::seconds(10);) {
        busy = Ask("127.0.0.1", "GET /v1/other HTTP/1.1\r\nHost: x\r\n\r\n");
        if (busy.rfind("HTTP/1.1 503 ", 0) == 0) break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_EQ(busy.rfind("HTTP/1.1 503 ", 0), 0u) << busy.substr(0, 200);
    EXPECT_NE(busy.find("Retry-After: 1"), std::string::npos);
    // Once the budget is spent nothing more is worked on: neither another client's request nor the
    // hoarder's own that are still queued.
    const int atRefusal = handled();
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(Ask("127.0.0.1", "GET /v1/other HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 503 ", 0), 0u);
    EXPECT_EQ(handled(), atRefusal) << "a request was worked on past the answer budget";

    close(hoarder);
    bool served = false;
    for (int attempt = 0; attempt < 40 && !served; ++attempt) {
        served =
            Ask("127.0.0.1", "GET /v1/other HTTP/1.1\r\nHost: x\r\n\r\n").find("GET /v1/other") != std::string::npos;
        if (!served) std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_TRUE(served) << "the budget did not come back when the hoarder left";
}

// After Stop a request being finished gets its answer, and clients that never finish cannot hold the
// server past its grace.
TEST_F(HttpServerTest, StopEndsWithinTheGraceWhateverClientsDo) {
    HttpLimits limits = SmallLimits();
    limits.StopGrace = milliseconds(500);
    Start(limits);
    Tricklers tricklers;
    tricklers.Fds.push_back(Connect());
    Send(tricklers.Fds.back(), "GET /v1/slow HTTP/1.1\r\nHost: x\r\nX-Pad: ");
    tricklers.Fds.push_back(Connect());
    Send(tricklers.Fds.back(),
         "PUT /v1/slow HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ok\r\nContent-Length: 64\r\n\r\n");
    int finishing = Connect();
    Send(finishing, "PUT /v1/last HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer ok\r\nContent-Length: 4\r\n\r\nab");
    std::thread trickle([&] { tricklers.Run(std::chrono::seconds(5)); });
    std::this_thread::sleep_for(milliseconds(200));

    auto start = Clock::now();
    server->Stop();
    Send(finishing, "cd");
    std::string answer = ReadToClose(finishing);
    runner.join();
    auto stopped = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    server.reset();
    trickle.join();
    close(finishing);

    EXPECT_NE(answer.find("body=abcd"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_LE(stopped.count(), 1500);
    for (auto& cut : tricklers.ClosedAfter) EXPECT_TRUE(cut);
}

} // namespace
