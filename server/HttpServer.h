#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Gamed {

// One parsed request. The views point into the connection's buffer and hold only while its batch runs.
struct HttpRequest {
    std::string_view Method;
    std::string_view Path; // percent-decoded
    std::string_view Query;
    std::string_view Authorization;
    std::string_view IfNoneMatch;
    std::string_view AcceptEncoding;
    // X-Real-IP, the client's address as a proxy in front names it; to be believed only behind one.
    std::string_view RealIp;
    std::string_view Body;
    // The peer's address key (ClientAddress): the proxy's own when there is one.
    std::uint64_t Client = 0;

    // The decoded value of a query parameter, or nothing when it is absent.
    std::optional<std::string> Param(std::string_view name) const;
};

struct HttpResponse {
    int Status = 200;
    std::string Body;
    // Headers besides Content-Type, Content-Length and Connection.
    std::vector<std::pair<std::string_view, std::string>> Headers;
    std::string_view ContentType = "application/json";
    // An answer to HEAD: the headers of Body, without it. The server sets it from the request's method.
    bool HeadOnly = false;

    // Back to a fresh answer, keeping the storage of the body and the header list for the next one.
    void Reset();
};

struct HttpExchange {
    HttpRequest Request;
    HttpResponse Response;
    std::string DecodedPath; // storage for Request.Path when the target had escapes
};

// Answers a batch of requests; the responses go out in order once it returns.
class IHttpBatchHandler {
public:
    virtual ~IHttpBatchHandler() = default;
    // Called on loop thread `loop`, never on two threads with the same loop index at once.
    virtual void HandleBatch(std::span<HttpExchange> batch, int loop) = 0;
    // Called on a loop thread once a request's head is in and its body is still to come (Body is empty).
    // A request refused here gets `refusal` at once and its body is never buffered: a bad token costs
    // the server no body memory.
    virtual bool Admit(const HttpRequest& head, HttpResponse& refusal) {
        (void)head;
        (void)refusal;
        return true;
    }
};

// What one client can make the server hold. Every phase of a request has a deadline set when the
// phase begins; bytes arriving within a phase never move it.
struct HttpLimits {
    std::size_t MaxBodyBytes = 5 * 1024 * 1024;
    std::size_t MaxHeaderBytes = 16 * 1024;
    std::size_t MaxConnections = 10'000;
    // Open connections from one client address (IPv6: one /64, what a single subscriber gets); 0: no cap.
    std::size_t MaxConnectionsPerAddress = 256;
    // Bodies being received, summed over all connections; a body that does not fit gets 503 unread.
    std::size_t BodyMemoryBytes = 256 * 1024 * 1024;
    // Answers their clients have not taken yet, summed over all connections; while they pass it, new
    // requests get 503 before any work (it can be passed by the answers of one turn of each loop).
    std::size_t AnswerMemoryBytes = 256 * 1024 * 1024;
    // A connection with no request under way is closed after this long.
    std::chrono::milliseconds IdleTimeout{5000};
    // From a request's first byte to the end of its headers.
    std::chrono::milliseconds HeaderTimeout{10'000};
    // Request bodies and answers must move at this average rate, after a start allowance of IdleTimeout.
    std::size_t MinBodyBytesPerSecond = 16 * 1024;
    // After Stop, requests under way get this long; then every connection closes.
    std::chrono::milliseconds StopGrace{3000};
    // Requests taken from one connection in one turn of its loop.
    std::size_t MaxPipelined = 16;
};

// HTTP/1.1 with keep-alive on non-blocking sockets, one epoll loop per thread sharing one listener.
// Bodies need Content-Length; errors the HTTP layer finds itself get {"error": …} and close the connection.
//
// Implemented: keep-alive, pipelined requests, Expect: 100-continue, bounded headers and bodies, a deadline
//   per request phase, a cap per client address, memory budgets for bodies and for answers, accept paused while the process
//   is out of descriptors, a bounded stop.
// Missing: chunked request bodies (refused), TLS (run behind a terminating proxy), response compression.
class HttpServer {
public:
    HttpServer(IHttpBatchHandler& handler, HttpLimits limits, int loops);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Port 0 picks a free one; returns the port bound. Throws when the address cannot be bound.
    int Bind(const std::string& host, int port);
    // Serves on `loops` threads (this one among them) until Stop, then gives busy connections
    // StopGrace to finish and closes the rest.
    void Run();
    // Safe from any thread, and twice.
    void Stop();

    struct Loop;

private:
    IHttpBatchHandler& handler;
    HttpLimits limits;
    int loopCount;
    int listener = -1;
    std::atomic<bool> stopping = false;
    std::atomic<std::size_t> open = 0;
    std::atomic<std::size_t> bodyBytes = 0;
    std::atomic<std::size_t> answerBytes = 0;
    std::atomic<std::int64_t> nextDescriptorWarning = 0;
    std::mutex addressLock;
    std::unordered_map<std::uint64_t, std::size_t> perAddress; // guarded by addressLock
    std::vector<std::unique_ptr<Loop>> loops;
};

} // namespace Gamed
