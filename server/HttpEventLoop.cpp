/*
 * Runs one epoll loop that serves many HTTP connections and hands their requests to the server's
 * handler in batches. Each turn of Run waits for events, merges in late answers, parses complete
 * requests into slots, has the handler fill them, queues the answers in request order, then
 * flushes, checks deadlines and frees dead connections. Requests hold views into their
 * connection's input buffer, so that buffer may only be compacted or freed when no slot or held
 * answer refers to it. The listener, the connection counts and the body and answer memory budgets
 * belong to the server object and are changed atomically or under its address lock. A connection
 * is marked Dead wherever it fails, but freed only in Bury, because the turn's lists hold raw
 * pointers to it.
 */
#include "server/HttpEventLoop.h"

#include "server/ClientAddress.h"
#include "server/ServerLog.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace Gamed {

namespace {

using Clock = std::chrono::steady_clock;

// Size of the scratch buffer for one recv, and also the slack above MaxHeaderBytes that a
// connection without an admitted body may buffer.
constexpr std::size_t ReadChunk = 64 * 1024;
// Bytes taken from one socket in one turn, so one fast sender cannot starve its loop.
constexpr std::size_t MaxReadPerTurn = 256 * 1024;
constexpr int MaxEvents = 256;
// Connections beyond this stay in the kernel's backlog; the listener is level-triggered, so the
// next wait reports them again.
constexpr int MaxAcceptsPerTurn = 64;
// How often deadlines are looked at, and how long accepting rests when the process is out of descriptors.
constexpr int SweepMs = 250;
constexpr auto AcceptPause = std::chrono::milliseconds(100);
// Request slots a loop keeps between turns; a peak's extra ones are given back.
constexpr std::size_t KeptExchanges = 64;
// Memory held for bodies and answers past which the heap is handed back to the system once it is low again.
constexpr std::size_t TrimAfterBytes = 8 * 1024 * 1024;
// The gap between the two marks stops repeated trimming: 9 MiB held makes a trim due, 5 MiB
// changes nothing, and falling under 1 MiB runs it once.
constexpr std::size_t TrimBelowBytes = 1024 * 1024;
constexpr std::size_t MaxRequestIdBytes = 64;
constexpr std::string_view OutOfDescriptors = "out of file descriptors: new connections wait until one closes";
constexpr std::string_view Continue = "HTTP/1.1 100 Continue\r\n\r\n";

// An unlisted status still goes out with its right number; only the phrase after it becomes
// "Unknown".
std::string_view Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

void AppendNumber(std::string& out, std::size_t n) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room; no terminator is
    // needed because the end pointer bounds the append.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof(digits), n).ptr;
    out.append(digits, end);
}

// Answers the current request from the HTTP layer and closes; drain: its body may still be coming.
void Refuse(HttpConnection& conn, HttpResponse response, bool drain) {
    // The answer is only stored here. FinishTurn writes it after the answers to earlier requests
    // on the connection, and CloseAfterWrite keeps TakeRequests from parsing further.
    conn.Failure = std::move(response);
    conn.CloseAfterWrite = true;
    conn.DrainAfterWrite = drain;
}

// The message is placed into the JSON text unescaped, so it must hold no quotes, backslashes or
// control characters.
void Fail(HttpConnection& conn, int status, std::string_view message, bool drain = false) {
    HttpResponse response;
    response.Status = status;
    response.Body = std::string(R"({"error":")") + std::string(message) + "\"}";
    Refuse(conn, std::move(response), drain);
}

HttpResponse Busy() {
    HttpResponse busy;
    busy.Status = 503;
    busy.Body = R"({"error":"server busy"})";
    busy.Headers.emplace_back("Retry-After", "1");
    return busy;
}

// Whatever a handler had made of the answer is replaced; HEAD stays without a body.
void InternalError(HttpResponse& response) {
    // HeadOnly comes from the request, not from the handler, so it is carried across the Reset.
    bool headOnly = response.HeadOnly;
    response.Reset();
    response.Status = 500;
    response.Body = R"({"error":"internal error"})";
    response.HeadOnly = headOnly;
}

// 48 bytes hold the longest IPv6 text with its terminator (46). A peer of another family leaves an
// empty string.
void AddressText(const sockaddr_storage& peer, char (&out)[48]) {
    out[0] = '\0';
    if (peer.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, out, sizeof(out));
    else if (peer.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, out, sizeof(out));
}

// A proxy's request id is kept when it is a plain token, so the logs of both name one request alike.
bool PlainToken(std::string_view id) {
    // A 64-byte id passes and a 65-byte one does not; Fill makes an id of its own for a rejected
    // one. The id is echoed in a response header, so the allowed characters exclude anything that
    // could end a header line.
    if (id.empty() || id.size() > MaxRequestIdBytes) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

// Ids made here: the process's random prefix, the loop, and the loop's count.
std::uint32_t ProcessPrefix() {
    // Initialised once, on first use and thread-safely, so every loop in the process gets the same
    // prefix.
    static const std::uint32_t prefix = std::random_device{}();
    return prefix;
}

} // namespace

HttpEventLoop::HttpEventLoop(HttpServer& server, int index)
    : server(server), limits(server.limits), index(index), scratch(ReadChunk), events(MaxEvents) {
    epoll = epoll_create1(EPOLL_CLOEXEC);
    wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll < 0 || wake < 0) {
        // The destructor does not run when a constructor throws, so whichever descriptor was
        // created has to be closed here.
        if (epoll >= 0) close(epoll);
        if (wake >= 0) close(wake);
        throw std::runtime_error("cannot create an event loop");
    }
    epoll_event event{};
    event.events = EPOLLIN;
    // The tag is the address of the member, not the descriptor number. OnEvent tells wake-ups, the
    // listener and connections apart by comparing these addresses.
    event.data.ptr = &wake;
    epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &event);
}

HttpEventLoop::~HttpEventLoop() {
    for (auto& [fd, conn] : connections) close(fd);
    close(epoll);
    close(wake);
}

void HttpEventLoop::Listen() {
    // Adding a descriptor that is already registered fails, and a registration with EPOLLEXCLUSIVE
    // cannot be changed by EPOLL_CTL_MOD, so an existing one is removed first.
    if (listening) epoll_ctl(epoll, EPOLL_CTL_DEL, server.listener, nullptr);
    epoll_event event{};
    // With EPOLLEXCLUSIVE a new connection need not wake every loop that waits on the shared
    // listener.
    event.events = EPOLLIN | EPOLLEXCLUSIVE;
    event.data.ptr = &server.listener;
    epoll_ctl(epoll, EPOLL_CTL_ADD, server.listener, &event);
    listening = true;
}

void HttpEventLoop::Wake() {
    // The eventfd adds written values up, so several wake-ups before the loop reads cost one turn.
    // The result can be ignored: a write that would block means the counter is already non-zero
    // and the loop is due to wake.
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wake, &one, sizeof(one));
}

void HttpEventLoop::Run() {
    now = Clock::now();
    nextSweep = now;
    for (;;) {
        // BeginStop has to come before the empty check: it closes the idle connections, so a loop
        // with nothing under way can return in this same pass.
        if (server.stopping && !stopStarted) BeginStop();
        if (server.stopping && connections.empty()) return;
        if (acceptPaused && now >= resumeAccepting) ResumeAccepting();

        WaitForEvents();
        // Runs before requests are taken, because a late answer may empty a connection's Later
        // list and so let its buffered requests join this turn's batch.
        CollectLate();

        // Owner i describes exchange i for the rest of the turn. Connections with unsent or held
        // answers are passed over below, so a client that does not read its answers gets no
        // further requests handled.
        owners.clear();
        for (HttpConnection* conn : touched)
            if (!conn->Dead && !conn->Writing && !conn->Draining && conn->Later.empty()) TakeRequests(*conn);
        if (!owners.empty()) {
            HandleBatch();
            QueueAnswers();
        }
        // Bodies of this batch stay charged until the handler has returned. Hold has already taken
        // out the bodies of deferred requests.
        if (releaseAfterBatch > 0) {
            server.bodyBytes.fetch_sub(releaseAfterBatch);
            releaseAfterBatch = 0;
        }
        for (HttpConnection* conn : touched) FinishTurn(*conn);
        touched.clear();

        if (now >= nextSweep || (stopStarted && now >= stopDeadline)) Sweep();
        // Last in the turn: touched has been cleared and Sweep has dropped its dead connections
        // from carried, so no list still points at what is freed here.
        Bury();
    }
}

// Step 1: no more accepting; connections with nothing under way close now, the rest get StopGrace.
void HttpEventLoop::BeginStop() {
    stopStarted = true;
    stopDeadline = now + limits.StopGrace;
    if (listening) epoll_ctl(epoll, EPOLL_CTL_DEL, server.listener, nullptr);
    listening = false;
    acceptPaused = false;
    // A connection in carried still has unread input and so is not Idle; none of those pointers is
    // freed by the Bury below.
    for (auto& [fd, conn] : connections)
        if (Idle(*conn) && conn->HeaderEnd == 0) conn->Dead = true;
    Bury();
}

// Step 2. Connections with requests left over from the last turn need no event to go on.
void HttpEventLoop::WaitForEvents() {
    touched.swap(carried);
    // Marked as queued before the wait, so an event for the same connection does not enter it in
    // touched a second time.
    for (HttpConnection* conn : touched) conn->Queued = true;
    carried.clear();
    // Leftover requests mean no waiting at all. Otherwise the wait is 50 ms while stopping, 20 ms
    // while accepting is paused, so the pause ends about on time, and 250 ms in normal running.
    int timeout = !touched.empty() ? 0 : server.stopping ? 50 : acceptPaused ? 20 : SweepMs;
    int count = epoll_wait(epoll, events.data(), MaxEvents, timeout);
    now = Clock::now();
    for (int i = 0; i < count; ++i) OnEvent(events[static_cast<std::size_t>(i)]);
}

void HttpEventLoop::OnEvent(const epoll_event& event) {
    void* tag = event.data.ptr;
    if (tag == &server.listener) {
        // Stopping may be set after Run checked it in this turn, while the listener is still
        // registered.
        if (!server.stopping) Accept();
    } else if (tag == &wake) {
        // Reading sets the eventfd's counter back to zero; left unread, it would end every
        // following wait at once.
        std::uint64_t ignored;
        [[maybe_unused]] auto got = read(wake, &ignored, sizeof(ignored));
    } else {
        auto& conn = *static_cast<HttpConnection*>(tag);
        // Done before the input check because a finished write clears Writing, which decides
        // whether this same event may also read.
        if (event.events & EPOLLOUT) Flush(conn);
        if (event.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
            // A connection with answers held reads nothing: only its hang-up or error comes.
            if ((conn.Writing || !conn.Later.empty()) && !(event.events & EPOLLIN)) conn.Dead = true;
            else if (!conn.Writing && conn.Later.empty()) Receive(conn);
        }
        Touch(conn);
    }
}

void HttpEventLoop::Accept() {
    for (int i = 0; i < MaxAcceptsPerTurn; ++i) {
        sockaddr_storage peer{};
        socklen_t length = sizeof(peer);
        int fd = accept4(server.listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // The listener stays readable: taking no connection must not mean trying again at once.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) PauseAccepting();
            return;
        }
        // Counting first and undoing on refusal keeps several loops from passing the limit
        // together. With a limit of 1000, the loop that gets 999 back keeps its connection, and
        // one that gets 1000 back closes it.
        if (server.open.fetch_add(1) >= limits.MaxConnections) {
            server.open.fetch_sub(1);
            close(fd);
            continue;
        }
        // Counted stays 0 when the per-address limit is off, and Bury takes 0 to mean that there
        // is no entry to count down.
        std::uint64_t client = ClientAddress::Key(peer), counted = 0;
        if (limits.MaxConnectionsPerAddress > 0) {
            counted = client;
            std::lock_guard guard(server.addressLock);
            // A new address starts at 0. As the limit is above 0 here, a refusal can only meet an
            // entry that already has connections, so it leaves no empty entry behind.
            std::size_t& count = server.perAddress[counted];
            if (count >= limits.MaxConnectionsPerAddress) {
                server.open.fetch_sub(1);
                close(fd);
                continue;
            }
            ++count;
        }
        int on = 1;
        // Without this, a small answer could be held back by the kernel until earlier data is
        // acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        auto conn = std::make_unique<HttpConnection>();
        conn->Fd = fd;
        conn->Counted = counted;
        conn->Client = client;
        AddressText(peer, conn->PeerText);
        conn->Deadline = now + limits.IdleTimeout;
        // epoll keeps the raw pointer. The object is on the heap, so moving the unique_ptr into
        // the map, or rehashing the map, does not change its address.
        Watch(*conn, EPOLLIN, EPOLL_CTL_ADD);
        connections.emplace(fd, std::move(conn));
    }
}

void HttpEventLoop::PauseAccepting() {
    if (listening) epoll_ctl(epoll, EPOLL_CTL_DEL, server.listener, nullptr);
    listening = false;
    acceptPaused = true;
    resumeAccepting = now + AcceptPause;
    auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // One loop in the process warns, at most every 10 seconds. If two loops both read 5000 at time
    // 7000, one stores 17000 and logs; the other's exchange fails and it stays silent.
    auto due = server.nextDescriptorWarning.load();
    if (nowMs >= due && server.nextDescriptorWarning.compare_exchange_strong(due, nowMs + 10'000))
        ServerLog::Warning(OutOfDescriptors);
}

void HttpEventLoop::ResumeAccepting() {
    // Called when the pause has run out, and also by Bury as soon as a connection closes, since
    // that frees a descriptor early.
    if (!acceptPaused || server.stopping) return;
    Listen();
    acceptPaused = false;
}

void HttpEventLoop::Receive(HttpConnection& conn) {
    // Compacting moves the bytes that request views point to. It is allowed here because the
    // previous batch is answered and OnEvent does not read while answers are held.
    if (conn.InStart > 0) {
        conn.In.erase(0, conn.InStart);
        conn.InStart = 0;
    }
    // Only a body admitted into the budget is buffered beyond one header block and a read.
    std::size_t cap = conn.Reserved > 0 ? conn.Expected : limits.MaxHeaderBytes + ReadChunk;
    // Reserving the full size once avoids regrowing the buffer as the body comes in. For a
    // 200-byte head and a 1,000,000-byte body, Expected and the read cap are both 1,000,200.
    if (conn.Reserved > 0 && conn.Expected > conn.In.capacity()) conn.In.reserve(conn.Expected);
    for (std::size_t taken = 0; taken < MaxReadPerTurn && (conn.Draining || conn.In.size() < cap);) {
        std::size_t room = conn.Draining ? scratch.size() : std::min(scratch.size(), cap - conn.In.size());
        ssize_t got = recv(conn.Fd, scratch.data(), room, 0);
        if (got > 0) {
            taken += static_cast<std::size_t>(got);
            if (!conn.Draining) conn.In.append(scratch.data(), static_cast<std::size_t>(got));
            // A short read means the socket is most likely empty, which saves a recv that would
            // return EAGAIN; if more arrived meanwhile, epoll reports it again.
            if (static_cast<std::size_t>(got) < room) break;
        } else if (got == 0) {
            // Not dead yet: a client may close its sending side and still wait for answers to
            // requests already buffered. FinishTurn decides when to close.
            conn.PeerClosed = true;
            break;
        } else if (errno == EINTR) {
            continue;
        } else {
            if (errno != EAGAIN && errno != EWOULDBLOCK) conn.Dead = true;
            break;
        }
    }
    if (conn.Draining && conn.PeerClosed) conn.Dead = true;
}

// Step 3: the complete requests of one connection into the batch; stops at an error or an incomplete one.
void HttpEventLoop::TakeRequests(HttpConnection& conn) {
    // A connection adds at most MaxPipelined requests to one batch, so a long pipeline cannot
    // crowd out the others; FinishTurn carries the rest to the next turn.
    for (std::size_t taken = 0; taken < limits.MaxPipelined && !conn.CloseAfterWrite; ++taken) {
        std::string_view data(conn.In.data() + conn.InStart, conn.In.size() - conn.InStart);
        if (data.empty()) return;
        HttpHead parsed;
        if (!TakeHead(conn, data, parsed)) return;
        // A body that came in whole with its head skips AdmitBody, as the read cap already bounds
        // it. A missing part implies a length above 0, so a non-zero Reserved reliably marks a
        // body that was admitted on an earlier turn.
        if (data.size() < conn.HeaderEnd + parsed.ContentLength) {
            if (conn.Reserved == 0 && !AdmitBody(conn, parsed)) return;
            if (parsed.Expect100 && !conn.Continued) conn.Continued = conn.ContinueDue = true;
            // Reserved at the next read: earlier requests of this turn still point into In.
            conn.Expected = conn.HeaderEnd + parsed.ContentLength;
            return;
        }
        // Under answer pressure new requests get a 503, but one whose body was already admitted is
        // still served.
        if (conn.Reserved == 0 && server.answerBytes.load() > limits.AnswerMemoryBytes)
            return Refuse(conn, Busy(), true);
        if (owners.size() == exchanges.size()) {
            std::size_t capacity = exchanges.capacity();
            exchanges.emplace_back();
            // Moved slots: their views into their own storage point at the old place.
            if (exchanges.capacity() != capacity)
                for (std::size_t i = 0; i < owners.size(); ++i) Rebind(exchanges[i], owners[i]);
        }
        // The slot counts as used only once its owner is pushed below; if Fill fails, the slot
        // stays free for the next request.
        HttpExchange& exchange = exchanges[owners.size()];
        exchange.Response.Reset();
        // Tickets are unique within this loop and match a late answer to its held request.
        exchange.Ticket = ++tickets;
        exchange.Deferred = false;
        if (!Fill(exchange, parsed, conn)) return Fail(conn, 400, "bad request");
        exchange.Request.Body = data.substr(conn.HeaderEnd, parsed.ContentLength);
        bool keepAlive = parsed.KeepAlive && !server.stopping;
        // Records whether the path and id point into the slot itself rather than into In. Rebind
        // needs this after a slot moves, when the old addresses can no longer be compared.
        owners.push_back({&conn, keepAlive, keepAlive && parsed.Http10, now,
                          exchange.Request.Path.data() == exchange.DecodedPath.data(),
                          exchange.Request.Id.data() == exchange.IdText});
        // HeaderEnd counts from InStart, so both are added: with InStart 0, a 120-byte head and a
        // 30-byte body, the next request starts at 150.
        conn.InStart += conn.HeaderEnd + parsed.ContentLength;
        conn.HeaderEnd = conn.Searched = conn.Expected = 0;
        conn.Continued = false;
        ++conn.Taken;
        if (conn.Reserved > 0) {
            // The charge passes from the connection to the batch. Clearing Reserved keeps Bury
            // from giving the same bytes back again if the connection dies this turn.
            releaseAfterBatch += conn.Reserved;
            owners.back().BodyBytes = conn.Reserved;
            conn.Reserved = 0;
            conn.Shrink = true;
        }
        if (!keepAlive) conn.CloseAfterWrite = true;
    }
}

// The head of the request at the start of `data`, once it is all in; false when there is none yet
// or it was refused.
bool HttpEventLoop::TakeHead(HttpConnection& conn, std::string_view data, HttpHead& parsed) {
    // A non-zero HeaderEnd means the end was found on an earlier turn. The head is still parsed
    // again below, because the buffer may have moved since and earlier views would be stale.
    if (conn.HeaderEnd == 0) {
        // The last byte looked at is looked at again: a CR there may yet be followed by its LF.
        HeadEnd end = FindHeadEnd(data.substr(0, limits.MaxHeaderBytes + 1), conn.Searched > 0 ? conn.Searched - 1 : 0);
        if (end.What == HeadEnd::Malformed) {
            Fail(conn, 400, "bad request");
            return false;
        }
        if (end.What == HeadEnd::Incomplete) {
            // Remembers how far the search got, so a head arriving in small pieces is not scanned
            // from its start each time. A head of exactly MaxHeaderBytes is accepted; one byte
            // more is refused.
            conn.Searched = std::min(data.size(), limits.MaxHeaderBytes + 1);
            if (data.size() > limits.MaxHeaderBytes) Fail(conn, 400, "request headers too large");
            return false;
        }
        conn.HeaderEnd = end.End;
        if (conn.HeaderEnd > limits.MaxHeaderBytes) {
            Fail(conn, 400, "request headers too large");
            return false;
        }
    }
    // HeaderEnd includes the closing CR LF CR LF, which the parser does not get. "GET / HTTP/1.1"
    // and "Host: a" give a HeaderEnd of 27, and the first 23 bytes are parsed, up to the end of
    // "a".
    if (!ParseHead(data.substr(0, conn.HeaderEnd - 4), parsed)) {
        Fail(conn, 400, "bad request");
        return false;
    }
    if (parsed.Chunked) {
        Fail(conn, 400, "request bodies need a Content-Length", true);
        return false;
    }
    // Checked before the length is added to HeaderEnd or charged to the budget, so those sums work
    // with a bounded value.
    if (parsed.ContentLength > limits.MaxBodyBytes) {
        Fail(conn, 413, "request body too large", true);
        return false;
    }
    return true;
}

// A body still to come is admitted by the handler, then into the budget; false when refused.
bool HttpEventLoop::AdmitBody(HttpConnection& conn, const HttpHead& parsed) {
    // Uses the loop's spare exchange, since the slots belong to requests already in the batch.
    // Fill runs again once the body is complete, so an id made here differs from the one the
    // request is finally handled under.
    head.Response.Reset();
    if (!Fill(head, parsed, conn)) {
        Fail(conn, 400, "bad request", true);
        return false;
    }
    HttpResponse& refusal = head.Response;
    bool admitted = false;
    try {
        admitted = server.handler.Admit(head.Request, refusal);
    } catch (const std::exception& error) {
        ServerLog::Exception(std::string("request check failed: ") + error.what());
        // The check threw, so admitted is still false and this 500 goes out through the same
        // refusal path below.
        InternalError(refusal);
    }
    if (!admitted) {
        Refuse(conn, std::move(refusal), true);
        return false;
    }
    std::size_t length = parsed.ContentLength;
    // fetch_add returns the old total, so the length is added again to compare. With a budget of
    // 100 MB and 90 MB held, a 20 MB body sees 110 MB, is undone and gets a 503.
    if (server.bodyBytes.fetch_add(length) + length > limits.BodyMemoryBytes) {
        server.bodyBytes.fetch_sub(length);
        Refuse(conn, Busy(), true);
        return false;
    }
    conn.Reserved = length;
    return true;
}

// The request's fields from its parsed head; false when its path is malformed.
bool HttpEventLoop::Fill(HttpExchange& exchange, const HttpHead& parsed, const HttpConnection& conn) {
    HttpRequest& request = exchange.Request;
    request.Method = parsed.Method;
    std::string_view target = parsed.Target;
    // Split before decoding, so an encoded question mark stays part of the path. "/a%20b?x=1"
    // gives the path "/a b" and the query "x=1", which is left encoded.
    std::size_t question = target.find('?');
    std::string_view path = target.substr(0, question);
    request.Query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    if (path.find('%') != std::string_view::npos) {
        if (!PercentDecode(path, exchange.DecodedPath, false)) return false;
        path = exchange.DecodedPath;
    }
    request.Path = path;
    request.Authorization = parsed.Authorization;
    request.IfNoneMatch = parsed.IfNoneMatch;
    request.AcceptEncoding = parsed.AcceptEncoding;
    request.RealIp = parsed.RealIp;
    request.Client = conn.Client;
    request.Peer = conn.PeerText;
    request.Body = {};
    if (PlainToken(parsed.RequestId)) {
        request.Id = parsed.RequestId;
    } else {
        // Eight hex digits of prefix, two of loop index and ten of count make 20 characters: loop
        // 1's fifth made id ends in "010000000005". The masks keep index and count within their
        // widths.
        int length = std::snprintf(exchange.IdText, sizeof(exchange.IdText), "%08x%02x%010llx", ProcessPrefix(),
                                   static_cast<unsigned>(index & 0xFF),
                                   static_cast<unsigned long long>(++requestCount & 0xFF'FFFF'FFFFULL));
        request.Id = std::string_view(exchange.IdText, static_cast<std::size_t>(length));
    }
    // Whoever answers, an answer to HEAD never carries its body.
    exchange.Response.HeadOnly = parsed.Method == "HEAD";
    return true;
}

void HttpEventLoop::Rebind(HttpExchange& exchange, const Owner& owner) {
    // Only views into the slot's own storage need this; those into the connection's In survive a
    // move of the slot unchanged.
    if (owner.PathDecoded) exchange.Request.Path = exchange.DecodedPath;
    if (owner.IdMade) exchange.Request.Id = std::string_view(exchange.IdText, exchange.Request.Id.size());
}

// Step 4.
void HttpEventLoop::HandleBatch() {
    try {
        // The span covers only this turn's requests; slots past owners.size() are leftovers from
        // bigger batches.
        server.handler.HandleBatch(std::span<HttpExchange>(exchanges.data(), owners.size()), index);
    } catch (const std::exception& error) {
        ServerLog::Exception(std::string("request batch failed: ") + error.what());
        // There is no telling which answers were finished when the handler threw, so each request
        // of the batch gets the 500.
        for (std::size_t i = 0; i < owners.size(); ++i) InternalError(exchanges[i].Response);
    }
}

void HttpEventLoop::QueueAnswers() {
    auto answered = Clock::now();
    for (std::size_t i = 0; i < owners.size(); ++i) {
        const Owner& owner = owners[i];
        HttpExchange& exchange = exchanges[i];
        // Pipelined answers must leave in request order. If the second of three is deferred, the
        // first goes out now, while the second and the already finished third are held until the
        // second arrives.
        if (exchange.Deferred || !owner.Conn->Later.empty()) {
            Hold(*owner.Conn, owner, exchange);
            continue;
        }
        std::size_t bytes =
            Append(*owner.Conn, exchange.Response, exchange.Request.Id, !owner.KeepAlive, owner.SayKeepAlive);
        // Observers get references to the request and response, so they are told before the slot's
        // body is let go.
        Tell(&exchange.Request, exchange.Response, *owner.Conn, bytes, answered - owner.Taken);
        // The slot keeps no large body nor a shared one past its answer: a peak's memory goes back.
        exchange.Response.SharedBody.reset();
        if (exchange.Response.Body.capacity() > HttpResponse::KeptBodyBytes) std::string().swap(exchange.Response.Body);
    }
    if (exchanges.size() > KeptExchanges && owners.size() <= KeptExchanges) {
        exchanges.resize(KeptExchanges);
        exchanges.shrink_to_fit();
    }
}

void HttpEventLoop::Hold(HttpConnection& conn, const Owner& owner, HttpExchange& exchange) {
    // The first held answer stops reading: the held request has views into In, which must not be
    // compacted or grown until it is answered.
    if (conn.Later.empty()) Watch(conn, conn.Writing ? std::uint32_t{EPOLLOUT} : 0u, EPOLL_CTL_MOD);
    // The board's name may point into the slot's own storage, as the path does.
    auto pathStart = reinterpret_cast<std::uintptr_t>(exchange.DecodedPath.data());
    // A moved string may change address, so the board is kept as an offset. In the decoded path
    // "/v1/boards/my cup", a board "my cup" is at offset 11 with length 6 and is cut out again at
    // the new place.
    auto boardStart = reinterpret_cast<std::uintptr_t>(exchange.Response.Board.data());
    bool boardInPath = owner.PathDecoded && !exchange.Response.Board.empty() && boardStart >= pathStart &&
                       boardStart < pathStart + exchange.DecodedPath.size();
    std::size_t boardAt = boardInPath ? boardStart - pathStart : 0;
    auto held = std::make_unique<HttpExchange>(std::move(exchange));
    Rebind(*held, owner);
    if (boardInPath)
        held->Response.Board = std::string_view(held->DecodedPath).substr(boardAt, held->Response.Board.size());
    // A moved-from exchange has unspecified contents, so the slot is made new before it is used
    // again.
    exchange = HttpExchange{};
    if (held->Deferred) deferred.emplace(held->Ticket, &conn);
    // The body's charge leaves this batch's release and is filed under its ticket. It is given
    // back when the handler hands in that ticket, even if the connection has closed by then.
    if (held->Deferred && owner.BodyBytes > 0) {
        releaseAfterBatch -= owner.BodyBytes;
        deferredBodies.emplace(held->Ticket, owner.BodyBytes);
    }
    // Read before the next line moves held away.
    bool ready = !held->Deferred;
    conn.Later.push_back(HttpHeld{owner, std::move(held), ready});
}

void HttpEventLoop::CollectLate() {
    late.clear();
    try {
        server.handler.Collect(index, late);
    } catch (const std::exception& error) {
        ServerLog::Exception(std::string("collecting late answers failed: ") + error.what());
    }
    for (HttpLateAnswer& answer : late) {
        // Comes before the look-up of the connection, so the budget is freed for a vanished client
        // too.
        if (auto body = deferredBodies.find(answer.Ticket); body != deferredBodies.end()) {
            server.bodyBytes.fetch_sub(body->second);
            deferredBodies.erase(body);
        }
        auto found = deferred.find(answer.Ticket);
        if (found == deferred.end()) continue; // its client is gone
        HttpConnection& conn = *found->second;
        deferred.erase(found);
        for (HttpHeld& held : conn.Later)
            if (held.Exchange->Ticket == answer.Ticket) {
                HttpResponse& response = held.Exchange->Response;
                // Route, board and HEAD handling were settled with the original request, so they
                // are copied over before the late answer replaces the held response.
                answer.Response.Route = response.Route;
                answer.Response.Board = response.Board;
                answer.Response.HeadOnly = response.HeadOnly;
                response = std::move(answer.Response);
                held.Ready = true;
                break;
            }
        Release(conn);
        // Release only queues bytes; being in touched gets the connection flushed by FinishTurn
        // this turn.
        Touch(conn);
    }
}

// Queues the held answers that are ready, in order, up to the first still being worked on.
void HttpEventLoop::Release(HttpConnection& conn) {
    auto answered = Clock::now();
    std::size_t released = 0;
    for (; released < conn.Later.size() && conn.Later[released].Ready; ++released) {
        HttpHeld& held = conn.Later[released];
        HttpExchange& exchange = *held.Exchange;
        std::size_t bytes =
            Append(conn, exchange.Response, exchange.Request.Id, !held.Owner.KeepAlive, held.Owner.SayKeepAlive);
        Tell(&exchange.Request, exchange.Response, conn, bytes, answered - held.Owner.Taken);
    }
    conn.Later.erase(conn.Later.begin(), conn.Later.begin() + static_cast<std::ptrdiff_t>(released));
    if (conn.Later.empty()) {
        std::vector<HttpHeld>().swap(conn.Later);
        // Nothing held refers to In any more, so reading may start again, unless output is still
        // blocked.
        Watch(conn, Interest(conn), EPOLL_CTL_MOD);
    }
}

std::uint32_t HttpEventLoop::Interest(const HttpConnection& conn) {
    // With a mask of 0, epoll still reports hang-ups and errors, which is how a client that leaves
    // during a held answer is noticed.
    return conn.Writing ? std::uint32_t{EPOLLOUT} : conn.Later.empty() ? std::uint32_t{EPOLLIN} : 0u;
}

// Step 5.
void HttpEventLoop::FinishTurn(HttpConnection& conn) {
    conn.Queued = false;
    if (conn.Dead) return;
    bool held = !conn.Later.empty();
    if (conn.Shrink && !held) {
        // The batch is answered: nothing points into the big body's buffer any more.
        conn.In.erase(0, conn.InStart);
        conn.InStart = 0;
        conn.In.shrink_to_fit();
        conn.Shrink = false;
    }
    if (held) {
        // The refusal, the 100 Continue and the close wait for the answers held before them.
    } else if (conn.Failure) {
        // A refused request has no exchange, so no id is sent and observers get a null request.
        std::size_t bytes = Append(conn, *conn.Failure, {}, true, false);
        Tell(nullptr, *conn.Failure, conn, bytes, {});
        conn.Failure.reset();
    } else if (conn.ContinueDue) {
        // Only now: the answers to the requests before it are queued ahead of it.
        conn.Out.Append(Continue);
        conn.ContinueDue = false;
    }
    // Requests still buffered (over the per-turn share) are taken next turn, after a half-close too.
    bool more = !held && !conn.Writing && !conn.Draining && !conn.CloseAfterWrite && conn.In.size() > conn.InStart &&
                conn.HeaderEnd == 0 && conn.Searched == 0;
    // The peer has finished sending, so an incomplete request left in the buffer can never be
    // completed; the connection closes once its output is gone.
    if (conn.PeerClosed && !conn.Draining && !more && !conn.Writing && !held) conn.CloseAfterWrite = true;
    if (server.stopping && Idle(conn) && conn.HeaderEnd == 0) conn.CloseAfterWrite = true;
    Flush(conn);
    if (conn.CloseAfterWrite && !conn.Writing && !conn.Draining && conn.Later.empty()) conn.Dead = true;
    if (conn.Dead) return;
    Arm(conn);
    // Carried requests make the next wait return at once. With a MaxPipelined of 16 and 20
    // requests buffered, 16 are answered this turn and 4 the next, without needing a new event.
    if (more && !conn.Writing) carried.push_back(&conn);
}

void HttpEventLoop::Flush(HttpConnection& conn) {
    // Transmit has several exits; settling afterwards brings the budget up to date whichever one
    // it took.
    Transmit(conn);
    Settle(conn);
}

void HttpEventLoop::Transmit(HttpConnection& conn) {
    if (conn.Dead) return;
    std::size_t before = conn.Out.Pending();
    HttpOutput::Sent result = conn.Out.SendTo(conn.Fd);
    // Moves only when bytes really left. Sweep compares it with IdleTimeout to find clients that
    // have stopped reading.
    if (conn.Out.Pending() < before) conn.LastSent = now;
    if (result == HttpOutput::Sent::Failed) {
        conn.Dead = true;
        return;
    }
    if (result == HttpOutput::Sent::Blocked) {
        if (!conn.Writing) {
            // Waiting for EPOLLOUT alone also stops reading, so a client that does not take its
            // answers cannot pile up more requests.
            Watch(conn, EPOLLOUT, EPOLL_CTL_MOD);
            conn.LastSent = now;
        }
        conn.Writing = true;
        return;
    }
    if (conn.Writing) {
        conn.Writing = false;
        Watch(conn, Interest(conn), EPOLL_CTL_MOD);
    }
    if (conn.CloseAfterWrite && !conn.Draining && conn.Later.empty()) {
        if (conn.DrainAfterWrite) {
            // Sends the end of the answer but keeps receiving. Closing with unread body bytes in
            // the socket would make TCP send a reset, which can destroy the answer before the
            // client reads it.
            shutdown(conn.Fd, SHUT_WR);
            conn.Draining = true;
            std::string().swap(conn.In);
            conn.InStart = conn.HeaderEnd = conn.Searched = conn.Expected = 0;
        } else {
            conn.Dead = true;
        }
    }
}

// Keeps the answer budget in step with the bytes this connection alone holds and has not sent yet.
void HttpEventLoop::Settle(HttpConnection& conn) {
    std::size_t pending = conn.Dead ? 0 : conn.Out.Owned();
    // Charged is what this connection has already added to the shared total, so only the
    // difference is applied: 10,000 charged and 4,000 now owned gives back 6,000.
    if (pending > conn.Charged) server.answerBytes.fetch_add(pending - conn.Charged);
    else if (pending < conn.Charged) server.answerBytes.fetch_sub(conn.Charged - pending);
    conn.Charged = pending;
}

// Sets the deadline when a phase begins (or a new request does); bytes within a phase never move it.
void HttpEventLoop::Arm(HttpConnection& conn) {
    HttpPhase phase = conn.Draining                   ? HttpPhase::Drain
                      : conn.Writing                  ? HttpPhase::Answer
                      : conn.HeaderEnd != 0           ? HttpPhase::Body
                      : conn.In.size() > conn.InStart ? HttpPhase::Head
                                                      : HttpPhase::Idle;
    // Taken differs once another request has been completed, so a keep-alive connection that
    // returns to the same phase still gets a fresh deadline.
    if (phase == conn.Waiting && conn.ArmedFor == conn.Taken) return;
    conn.Waiting = phase;
    conn.ArmedFor = conn.Taken;
    switch (phase) {
    case HttpPhase::Idle: conn.Deadline = now + limits.IdleTimeout; break;
    case HttpPhase::Head: conn.Deadline = now + limits.HeaderTimeout; break;
    // The difference is the body's whole length, not the part still missing, because the deadline
    // is set once for the phase.
    case HttpPhase::Body: conn.Deadline = now + TransferTime(conn.Expected - conn.HeaderEnd); break;
    case HttpPhase::Answer: conn.Deadline = now + TransferTime(conn.Out.Pending()); break;
    case HttpPhase::Drain: conn.Deadline = now + limits.IdleTimeout; break;
    }
}

// Step 6. A client that takes none of its answers for IdleTimeout is gone, whatever the answers' size.
void HttpEventLoop::Sweep() {
    nextSweep = now + std::chrono::milliseconds(SweepMs);
    bool stopDue = stopStarted && now >= stopDeadline;
    // A connection waiting for a late answer has the handler's deadline (its Redis calls' timeouts).
    for (auto& [fd, conn] : connections)
        if (stopDue || (conn->Later.empty() && now >= conn->Deadline) ||
            (conn->Writing && now - conn->LastSent >= limits.IdleTimeout))
            conn->Dead = true;
    // Bury frees these objects right after, and the next turn would otherwise start from dangling
    // pointers.
    carried.erase(std::remove_if(carried.begin(), carried.end(), [](HttpConnection* conn) { return conn->Dead; }),
                  carried.end());
    // The allocator keeps freed memory for reuse; after a peak of bodies or answers it goes back.
    std::size_t held = server.answerBytes.load() + server.bodyBytes.load();
    // The flag is shared by the loops; exchange lets just one of them do the trim after each peak.
    if (held > TrimAfterBytes) server.trimDue = true;
    else if (held < TrimBelowBytes && server.trimDue.exchange(false)) malloc_trim(0);
}

// Step 7.
void HttpEventLoop::Bury() {
    bool closed = false;
    for (auto it = connections.begin(); it != connections.end();) {
        HttpConnection& conn = *it->second;
        if (!conn.Dead) {
            ++it;
            continue;
        }
        epoll_ctl(epoll, EPOLL_CTL_DEL, it->first, nullptr);
        close(it->first);
        server.open.fetch_sub(1);
        // The map points at this connection, so its open tickets are removed; an answer that still
        // comes for one finds no entry and is dropped.
        for (const HttpHeld& held : conn.Later)
            if (!held.Ready) deferred.erase(held.Exchange->Ticket);
        // Holds only a body that was never completed; a completed one was passed on to the batch.
        if (conn.Reserved > 0) server.bodyBytes.fetch_sub(conn.Reserved);
        if (conn.Charged > 0) server.answerBytes.fetch_sub(conn.Charged);
        if (conn.Counted != 0) {
            std::lock_guard guard(server.addressLock);
            auto count = server.perAddress.find(conn.Counted);
            // Entries that reach zero are removed, so the map holds only addresses with open
            // connections.
            if (count != server.perAddress.end() && --count->second == 0) server.perAddress.erase(count);
        }
        it = connections.erase(it);
        closed = true;
    }
    if (closed) ResumeAccepting();
}

void HttpEventLoop::Touch(HttpConnection& conn) {
    // The flag keeps a connection from being listed twice in one turn, which would parse and
    // finish it twice.
    if (!conn.Queued) {
        conn.Queued = true;
        touched.push_back(&conn);
    }
}

void HttpEventLoop::Watch(HttpConnection& conn, std::uint32_t wanted, int op) {
    epoll_event event{};
    // Replaces the whole mask on a change. EPOLLET is not set, so a condition that still holds is
    // reported again on the next wait.
    event.events = wanted;
    event.data.ptr = &conn;
    epoll_ctl(epoll, op, conn.Fd, &event);
}

void HttpEventLoop::Tell(const HttpRequest* request, const HttpResponse& response, const HttpConnection& conn,
                         std::size_t bytes, Clock::duration latency) {
    if (server.observers.empty()) return;
    HttpAnswer answer{request, response, conn.PeerText, bytes, latency, index};
    for (IHttpAnswerObserver* observer : server.observers) {
        try {
            // Each observer is guarded on its own, so one that throws does not keep the others
            // from being told.
            observer->Answered(answer);
        } catch (const std::exception& error) {
            ServerLog::Exception(std::string("answer observer failed: ") + error.what());
        }
    }
}

std::size_t HttpEventLoop::Append(HttpConnection& conn, const HttpResponse& response, std::string_view id, bool close,
                                  bool sayKeepAlive) {
    // A member reused for each answer, so its storage is kept instead of being allocated every
    // time.
    std::string& out = answerHead;
    out.clear();
    out += "HTTP/1.1 ";
    AppendNumber(out, static_cast<std::size_t>(response.Status));
    out += ' ';
    out += Reason(response.Status);
    // A 304 has no body, so no length either: a cache would take one as the stored copy's; nor a 204.
    bool bodyless = response.Status == 304 || response.Status == 204;
    if (!bodyless) {
        out += "\r\nContent-Type: ";
        out += response.ContentType;
        out += "\r\nContent-Length: ";
        // A HEAD answer must state the length a GET would have; HeadLength supplies it when the
        // handler knows it without having made the body.
        AppendNumber(out, response.HeadOnly && response.HeadLength ? *response.HeadLength : response.BodyBytes());
    }
    out += "\r\nX-Content-Type-Options: nosniff\r\n";
    if (!id.empty()) out.append("X-Request-Id: ").append(id).append("\r\n");
    for (const auto& [name, value] : response.Headers) out.append(name).append(": ").append(value).append("\r\n");
    // HTTP/1.1 connections persist by default, so keep-alive is spelled out only for HTTP/1.0
    // clients that asked for it.
    if (close) out += "Connection: close\r\n";
    else if (sayKeepAlive) out += "Connection: keep-alive\r\n";
    out += "\r\n";
    conn.Out.Append(out);
    if (bodyless || response.HeadOnly) return out.size();
    if (response.SharedBody) conn.Out.Share(response.SharedBody);
    else conn.Out.Append(response.Body);
    // This is the number of bytes queued, not sent; observers receive it even if the client leaves
    // before taking them.
    return out.size() + response.BodyBytes();
}

HttpEventLoop::Clock::duration HttpEventLoop::TransferTime(std::size_t bytes) const {
    // At least 1, so a limit of 0 cannot divide by zero. Whole seconds and the remainder are
    // converted apart to keep the product small: 2500 bytes at 1000 per second give 2000 + 500 ms
    // on top of IdleTimeout.
    std::size_t rate = std::max<std::size_t>(limits.MinBodyBytesPerSecond, 1);
    return limits.IdleTimeout + std::chrono::milliseconds(bytes / rate * 1000 + bytes % rate * 1000 / rate);
}

bool HttpEventLoop::Idle(const HttpConnection& conn) {
    // A partly received body whose bytes so far are only its head still counts as input here,
    // since InStart does not move until the request is complete.
    return conn.Out.Empty() && conn.In.size() == conn.InStart && conn.Later.empty();
}

} // namespace Gamed
