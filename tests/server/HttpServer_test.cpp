#include "server/HttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

namespace {

using Gamed::HttpExchange;
using Gamed::HttpLimits;
using Gamed::HttpServer;

// Answers every request with what it saw: method, decoded path, rows parameter, token and body.
class EchoHandler : public Gamed::IHttpBatchHandler {
public:
    void HandleBatch(std::span<HttpExchange> batch, int) override {
        std::lock_guard guard(lock);
        for (auto& exchange : batch) {
            const auto& request = exchange.Request;
            auto rows = request.Param("rows");
            exchange.Response.Body = std::string(request.Method) + " " + std::string(request.Path) + " rows=" +
                                     rows.value_or("-") + " auth=" + std::string(request.Authorization) +
                                     " body=" + std::string(request.Body);
            if (request.Path == "/limited") {
                exchange.Response.Status = 429;
                exchange.Response.Headers.emplace_back("Retry-After", "7");
            }
            ++handled;
        }
    }
    std::mutex lock;
    int handled = 0;
};

// A server on a free loopback port, running on its own threads for the life of the fixture.
class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        HttpLimits limits;
        limits.MaxBodyBytes = 64;
        limits.MaxHeaderBytes = 1024;
        server = std::make_unique<HttpServer>(handler, limits, 2);
        port = server->Bind("127.0.0.1", 0);
        runner = std::thread([this] { server->Run(); });
    }
    void TearDown() override {
        server->Stop();
        runner.join();
    }

    int Connect() const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        timeval wait{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        return fd;
    }
    static void Send(int fd, std::string_view bytes) {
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
            if (n <= 0) break;
            all.append(chunk, static_cast<std::size_t>(n));
        }
        return all;
    }

    EchoHandler handler;
    std::unique_ptr<HttpServer> server;
    std::thread runner;
    int port = 0;
};

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    int fd = Connect();
    Send(fd,
         "GET /v1/one?rows=3 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer t1\r\n\r\n"
         "POST /v1/two HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello"
         "GET /v1/thr%65e?rows=%34%32&x=1 HTTP/1.1\r\n\r\n");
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

TEST_F(HttpServerTest, RequestArrivingByteByByteIsAnsweredOnce) {
    int fd = Connect();
    std::string request = "PUT /v1/saves/a HTTP/1.1\r\nContent-Length: 4\r\n\r\ndata";
    for (char c : request) {
        Send(fd, std::string_view(&c, 1));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::string answer = ReadResponses(fd, 1);
    EXPECT_NE(answer.find("PUT /v1/saves/a rows=- auth= body=data"), std::string::npos) << answer;
    std::lock_guard guard(handler.lock);
    EXPECT_EQ(handler.handled, 1);
    close(fd);
}

TEST_F(HttpServerTest, ExpectContinueGetsTheGoAheadBeforeTheBody) {
    int fd = Connect();
    Send(fd, "POST /v1/x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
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
    Send(fd, "GET /limited HTTP/1.1\r\n\r\n");
    std::string answer = ReadResponses(fd, 1);
    EXPECT_EQ(answer.rfind("HTTP/1.1 429 Too Many Requests\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\nRetry-After: 7\r\n"), std::string::npos);
    EXPECT_NE(answer.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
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
        {"POST /v1/x HTTP/1.1\r\nContent-Length: 65\r\n\r\n" + std::string(65, 'x'), "413",
         "request body too large"},
        {"POST /v1/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "400",
         "request bodies need a Content-Length"},
        {"GET /v1/x HTTP/1.1\r\nX-Pad: " + std::string(2000, 'p') + "\r\n\r\n", "400", "request headers too large"},
        {"GET /v1/x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", "400", "bad request"},
        {"GET /v1/%zz HTTP/1.1\r\n\r\n", "400", "bad request"},
        {"GET v1 HTTP/1.1\r\n\r\n", "400", "bad request"},
        {"GET /v1 HTTP/2.0\r\n\r\n", "400", "bad request"},
        {" folded\r\n\r\n", "400", "bad request"},
    };
    for (const auto& c : cases) {
        int fd = Connect();
        Send(fd, c.Request);
        std::string answer = ReadToClose(fd);
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + c.Status + " ", 0), 0u) << c.Request << "\n" << answer;
        EXPECT_NE(answer.find("{\"error\":\"" + c.Error + "\"}"), std::string::npos) << answer;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
        close(fd);
    }
    std::lock_guard guard(handler.lock);
    EXPECT_EQ(handler.handled, 0);
}

TEST_F(HttpServerTest, ClosesAfterTheAnswerWhenTheClientAsks) {
    for (std::string request : {"GET /v1/a HTTP/1.1\r\nConnection: close\r\n\r\n", "GET /v1/a HTTP/1.0\r\n\r\n"}) {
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
    Send(gone, "POST /v1/x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    close(gone);
    int fd = Connect();
    Send(fd, "GET /v1/after HTTP/1.1\r\n\r\n");
    EXPECT_NE(ReadResponses(fd, 1).find("GET /v1/after"), std::string::npos);
    close(fd);
}

}  // namespace
