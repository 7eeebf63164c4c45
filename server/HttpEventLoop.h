#pragma once

#include "server/HttpHead.h"
#include "server/HttpOutput.h"
#include "server/HttpServer.h"

#include <sys/epoll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Gamed {

// What a connection is waiting for; each phase's deadline is set once, when the phase begins.
enum class HttpPhase { Idle, Head, Body, Answer, Drain };

struct HttpConnection;

// A request taken into a batch, as the loop knows it until its answer is queued.
struct HttpTaken {
    HttpConnection* Conn;
    bool KeepAlive;
    bool SayKeepAlive; // an HTTP/1.0 client is told the connection stays
    std::chrono::steady_clock::time_point Taken;
    bool PathDecoded; // the request's path is in its slot's storage
    bool IdMade;      // ... and so is its id
    // The body's share of the body budget, given back after the batch, or, for an answer that comes
    // later, once it has come (the request's body is held until then).
    std::size_t BodyBytes = 0;
};

// An answer held back behind one the handler still works on, so answers leave in request order.
struct HttpHeld {
    HttpTaken Owner;
    std::unique_ptr<HttpExchange> Exchange;
    bool Ready = false;
};

struct HttpConnection {
    using Clock = std::chrono::steady_clock;

    int Fd = -1;
    std::uint64_t Counted = 0; // the client's key in the per-address count; 0: not counted
    std::uint64_t Client = 0;  // the client's address key
    char PeerText[48] = {};    // the client's address as text
    std::string In;
    std::size_t InStart = 0;   // bytes of In already answered
    std::size_t HeaderEnd = 0; // end of the current request's header block after InStart; 0 while unknown
    std::size_t Searched = 0;  // bytes after InStart already searched for the header end
    std::size_t Expected = 0;  // length of the current request once its header is read
    std::size_t Reserved = 0;  // body bytes of the current request held in the server's budget
    std::size_t Charged = 0;   // answer bytes not yet taken, held in the server's budget
    bool Continued = false;    // 100 Continue queued for the current request
    bool ContinueDue = false;  // ... and still to go out after the answers before it
    bool Shrink = false;       // a large body was taken: give its buffer back after the batch
    HttpOutput Out;
    HttpPhase Waiting = HttpPhase::Idle;
    std::size_t Taken = 0; // requests taken so far; a new one re-arms the deadline
    std::size_t ArmedFor = 0;
    Clock::time_point Deadline;
    Clock::time_point LastSent; // while Writing: when the client last took answer bytes
    bool Writing = false;       // waiting for the socket to take more; reading paused
    bool CloseAfterWrite = false;
    bool DrainAfterWrite = false; // read and drop what the client still sends, so it sees the answer
    bool Draining = false;
    bool PeerClosed = false; // the client half-closed: what it sent before is still answered
    bool Dead = false;
    bool Queued = false;                 // in the loop's list of connections to look at this turn
    std::optional<HttpResponse> Failure; // answered by the HTTP layer once the batch's answers are out
    // Answers waiting for a late one; while there are any nothing more is read or taken, so the held
    // requests' views into In stay valid. A vector: an idle connection holds no storage for it.
    std::vector<HttpHeld> Later;
};

// One thread's share of the server: its connections, and the turn that serves them. A turn:
//   1. begins the stop once asked (no more accepting, idle connections closed);
//   2. waits for events: new connections are accepted, sockets read, blocked answers sent on;
//   3. takes the complete requests of each connection touched (at most MaxPipelined each) into one batch;
//   4. hands the batch to the handler, then queues every answer on its connection in order (an answer
//      the handler defers holds back the ones after it on its connection; late answers are collected
//      at every turn);
//   5. finishes each connection touched: the HTTP layer's own refusal, a 100 Continue due, the send,
//      the close when due, the deadline of its new phase, and requests left for the next turn;
//   6. sweeps the deadlines and gives memory back after a peak, every SweepMs;
//   7. closes the connections found dead and hands back what they held.
// Everything runs on the loop's thread but Wake.
class HttpEventLoop {
public:
    using Clock = std::chrono::steady_clock;

    HttpEventLoop(HttpServer& server, int index);
    ~HttpEventLoop();
    HttpEventLoop(const HttpEventLoop&) = delete;
    HttpEventLoop& operator=(const HttpEventLoop&) = delete;

    void Listen();
    // Safe from any thread: the loop's wait ends at once.
    void Wake();
    // Turns until the server stops and the last connection is gone.
    void Run();

private:
    using Owner = HttpTaken;

    void BeginStop();
    void WaitForEvents();
    void OnEvent(const epoll_event& event);
    void Accept();
    void PauseAccepting();
    void ResumeAccepting();
    void Receive(HttpConnection& conn);
    void TakeRequests(HttpConnection& conn);
    bool TakeHead(HttpConnection& conn, std::string_view data, HttpHead& head);
    bool AdmitBody(HttpConnection& conn, const HttpHead& head);
    bool Fill(HttpExchange& exchange, const HttpHead& head, const HttpConnection& conn);
    static void Rebind(HttpExchange& exchange, const Owner& owner);
    void HandleBatch();
    void QueueAnswers();
    // The handler's late answers: each goes to its connection, with the ones held behind it.
    void CollectLate();
    void Hold(HttpConnection& conn, const Owner& owner, HttpExchange& exchange);
    void Release(HttpConnection& conn);
    // Epoll interest: sending while blocked, else reading unless answers are held.
    static std::uint32_t Interest(const HttpConnection& conn);
    void FinishTurn(HttpConnection& conn);
    void Flush(HttpConnection& conn);
    void Transmit(HttpConnection& conn);
    void Settle(HttpConnection& conn);
    void Arm(HttpConnection& conn);
    void Sweep();
    void Bury();

    void Touch(HttpConnection& conn);
    void Watch(HttpConnection& conn, std::uint32_t events, int op);
    // Queues the answer and returns its size.
    std::size_t Append(HttpConnection& conn, const HttpResponse& response, std::string_view id, bool close,
                       bool sayKeepAlive);
    void Tell(const HttpRequest* request, const HttpResponse& response, const HttpConnection& conn, std::size_t bytes,
              Clock::duration latency);
    Clock::duration TransferTime(std::size_t bytes) const;
    static bool Idle(const HttpConnection& conn);

    HttpServer& server;
    const HttpLimits& limits;
    int index;
    int epoll = -1;
    int wake = -1;
    bool listening = false;
    // Out of descriptors: accepting stops until one of this loop's connections closes or a moment passes.
    bool acceptPaused = false;
    Clock::time_point resumeAccepting;
    bool stopStarted = false;
    Clock::time_point stopDeadline;
    Clock::time_point now;
    Clock::time_point nextSweep;
    std::uint64_t requestCount = 0;
    std::size_t releaseAfterBatch = 0; // budget of bodies taken into this turn's batch
    HttpExchange head;                 // a request's head while the handler decides on its body
    std::unordered_map<int, std::unique_ptr<HttpConnection>> connections;
    std::vector<HttpConnection*> touched, carried;
    std::vector<HttpExchange> exchanges;
    std::vector<Owner> owners;
    std::vector<char> scratch;
    std::string answerHead;
    std::vector<epoll_event> events;
    std::uint64_t tickets = 0;
    std::unordered_map<std::uint64_t, HttpConnection*> deferred; // a late answer's connection by ticket
    // The body budget held by each late answer still to come, by ticket, also after its client left.
    std::unordered_map<std::uint64_t, std::size_t> deferredBodies;
    std::vector<HttpLateAnswer> late;
};

} // namespace Gamed
