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
    // The peer's address key (one per IPv4 address or IPv6 /64): the proxy's own when there is one.
    std::uint64_t Client = 0;
    // The peer's address as text, for the access log.
    std::string_view Peer;
    // The request's id: a proxy's X-Request-Id when it is a plain token, else one made here. Every
    // answer carries it back in X-Request-Id.
    std::string_view Id;

    // The decoded value of a query parameter, or nothing when it is absent.
    std::optional<std::string> Param(std::string_view name) const;
};

struct HttpResponse {
    // Storage a body may keep from one answer to the next; a larger one is given back.
    static constexpr std::size_t KeptBodyBytes = 64 * 1024;

    int Status = 200;
    std::string Body;
    // A body shared with other answers (a cached file), sent in place of Body and never copied.
    std::shared_ptr<const std::string> SharedBody;
    // An answer to HEAD made without its body: the length a GET would get.
    std::optional<std::size_t> HeadLength;
    // Headers besides Content-Type, Content-Length and Connection.
    std::vector<std::pair<std::string_view, std::string>> Headers;
    std::string_view ContentType = "application/json";
    // An answer to HEAD: the headers of Body, without it. The server sets it from the request's method.
    bool HeadOnly = false;

    // The route as logs and metrics name it, without ids ("/v1/leaderboards/{board}/scores"); empty
    // when the handler named none. The board it reached, if any, points into the request.
    std::string_view Route;
    std::string_view Board;

    std::size_t BodyBytes() const { return SharedBody ? SharedBody->size() : Body.size(); }
    // Back to a fresh answer, keeping the storage of a small body and the header list for the next one.
    void Reset();
};

struct HttpExchange {
    HttpRequest Request;
    HttpResponse Response;
    std::string DecodedPath; // storage for Request.Path when the target had escapes
    char IdText[24] = {};    // storage for Request.Id when it is made here
    // The loop's number for this request, unique on its loop.
    std::uint64_t Ticket = 0;
    // Set by the handler: the answer comes later, through Collect with this Ticket. The request's
    // views stay valid until then (its connection reads nothing more meanwhile); Response keeps only
    // its Route and Board, which the late answer takes over.
    bool Deferred = false;
};

// An answer the handler finished after its batch returned.
struct HttpLateAnswer {
    std::uint64_t Ticket = 0;
    HttpResponse Response;
};

// Answers a batch of requests; the responses go out in order once it returns.
class IHttpBatchHandler {
public:
    virtual ~IHttpBatchHandler() = default;
    // Called on loop thread `loop`, never on two threads with the same loop index at once.
    virtual void HandleBatch(std::span<HttpExchange> batch, int loop) = 0;
    // Called on loop thread `loop` every turn: the answers to Deferred exchanges finished since, appended
    // to `done`. A handler that defers wakes the loop (HttpServer::WakeLoop) when it has some; an answer
    // to a request whose client left meanwhile is dropped.
    virtual void Collect(int loop, std::vector<HttpLateAnswer>& done) {
        (void)loop;
        (void)done;
    }
    // Called on a loop thread once a request's head is in and its body is still to come (Body is empty).
    // A request refused here gets `refusal` at once and its body is never buffered: a bad token costs
    // the server no body memory.
    virtual bool Admit(const HttpRequest& head, HttpResponse& refusal) {
        (void)head;
        (void)refusal;
        return true;
    }
};

// One answer as the server gave it, for the access log and the metrics. Request is null when the HTTP
// layer refused the bytes before they made a request (malformed, too large, over a budget); the views
// hold only during the call.
struct HttpAnswer {
    const HttpRequest* Request;
    const HttpResponse& Response;
    std::string_view Peer;
    std::size_t Bytes; // head and body as queued to go out
    // From the turn that took the whole request to its answer being queued.
    std::chrono::steady_clock::duration Latency;
    int Loop;
};

// Told of every answer, on the loop's thread that gave it; several loops call at once.
class IHttpAnswerObserver {
public:
    virtual ~IHttpAnswerObserver() = default;
    virtual void Answered(const HttpAnswer& answer) = 0;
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

class HttpEventLoop;

// HTTP/1.1 with keep-alive on non-blocking sockets, one epoll loop per thread sharing one listener.
// Bodies need Content-Length; errors the HTTP layer finds itself get {"error": …} and close the connection.
//
// Implemented: keep-alive (HTTP/1.0 too when asked), pipelined requests answered in order (also after
//   the client's half-close, and when the handler answers some of them later), Expect: 100-continue, bounded headers and bodies, a deadline per request
//   phase, a cap per client address, memory budgets for bodies and for every answer's own bytes,
//   shared bodies sent without copies, memory given back after a peak, accept paused while the
//   process is out of descriptors, a bounded stop.
// Missing: chunked request bodies (refused), TLS (run behind a terminating proxy), response compression
//   (the page's files come precompressed).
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
    // Safe from any thread: loop `loop` turns at once, to Collect its handler's late answers.
    void WakeLoop(int loop);
    // Before Run: one more that is told of every answer.
    void Observe(IHttpAnswerObserver& observer) { observers.push_back(&observer); }

    // What the loops hold now, for metrics; safe from any thread.
    std::size_t OpenConnections() const { return open.load(); }
    std::size_t BodyBytesHeld() const { return bodyBytes.load(); }
    std::size_t AnswerBytesHeld() const { return answerBytes.load(); }

private:
    friend class HttpEventLoop;

    IHttpBatchHandler& handler;
    HttpLimits limits;
    int loopCount;
    int listener = -1;
    std::atomic<bool> stopping = false;
    std::atomic<std::size_t> open = 0;
    std::atomic<std::size_t> bodyBytes = 0;
    std::atomic<std::size_t> answerBytes = 0;
    std::atomic<std::int64_t> nextDescriptorWarning = 0;
    std::atomic<bool> trimDue = false; // bodies or answers held much memory since the heap was last trimmed
    std::mutex addressLock;
    std::unordered_map<std::uint64_t, std::size_t> perAddress; // guarded by addressLock
    std::vector<std::unique_ptr<HttpEventLoop>> loops;
    std::vector<IHttpAnswerObserver*> observers;
};

} // namespace Gamed
