#include "server/HttpServer.h"

#include "server/ServerLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace Gamed {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t ReadChunk = 64 * 1024;
// Bytes taken from one socket in one turn, so one fast sender cannot starve its loop.
constexpr std::size_t MaxReadPerTurn = 256 * 1024;
constexpr int MaxEvents = 256;
constexpr int MaxAcceptsPerTurn = 64;
// How often deadlines are looked at, and how long accepting rests when the process is out of descriptors.
constexpr int SweepMs = 250;
constexpr auto AcceptPause = std::chrono::milliseconds(100);
constexpr std::string_view OutOfDescriptors = "out of file descriptors: new connections wait until one closes";
constexpr std::string_view Continue = "HTTP/1.1 100 Continue\r\n\r\n";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Whether a comma-separated header value lists the token.
bool HasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        std::size_t comma = value.find(',');
        std::string_view item = value.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (EqualsNoCase(item, token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool PercentDecode(std::string_view text, std::string& out, bool plusIsSpace) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return false;
            int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return true;
}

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
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof(digits), n).ptr;
    out.append(digits, end);
}

void AppendResponse(std::string& out, const HttpResponse& response, bool close) {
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
        AppendNumber(out, response.Body.size());
    }
    out += "\r\n";
    for (const auto& [name, value] : response.Headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (close) out += "Connection: close\r\n";
    out += "\r\n";
    if (!bodyless && !response.HeadOnly) out += response.Body;
}

// What a connection is waiting for; each phase's deadline is set once, when the phase begins.
enum class Phase { Idle, Head, Body, Answer, Drain };

struct Connection {
    int Fd = -1;
    std::uint64_t Peer = 0; // the client address's key in the per-address count; 0: not counted
    std::string In;
    std::size_t InStart = 0;   // bytes of In already answered
    std::size_t HeaderEnd = 0; // end of the current request's header block after InStart; 0 while unknown
    std::size_t Searched = 0;  // bytes after InStart already searched for the header end
    std::size_t Expected = 0;  // length of the current request once its header is read
    std::size_t Reserved = 0;  // body bytes of the current request held in the server's budget
    std::size_t Charged = 0;   // answer bytes not yet taken, held in the server's budget
    bool Continued = false;    // 100 Continue sent for the current request
    bool Shrink = false;       // a large body was taken: give its buffer back after the batch
    std::string Out;
    std::size_t OutSent = 0;
    Phase Waiting = Phase::Idle;
    std::size_t Taken = 0; // requests taken so far; a new one re-arms the deadline
    std::size_t ArmedFor = 0;
    Clock::time_point Deadline;
    Clock::time_point LastSent; // while Writing: when the client last took answer bytes
    bool Writing = false;       // waiting for the socket to take more; reading paused
    bool CloseAfterWrite = false;
    bool DrainAfterWrite = false; // read and drop what the client still sends, so it sees the answer
    bool Draining = false;
    bool PeerClosed = false;
    bool Dead = false;
    bool Queued = false;                 // in the loop's list of connections to look at this turn
    std::optional<HttpResponse> Failure; // answered by the HTTP layer once the batch's answers are out
};

struct Owner {
    Connection* Conn;
    bool KeepAlive;
};

} // namespace

struct HttpServer::Loop {
    int Index = 0;
    int Epoll = -1;
    int Wake = -1;
    bool Listening = false;
    // Out of descriptors: accepting stops until one of this loop's connections closes or a moment passes.
    bool AcceptPaused = false;
    Clock::time_point ResumeAccepting;
    bool StopStarted = false;
    Clock::time_point StopDeadline;
    std::size_t releaseAfterBatch = 0; // budget of bodies taken into this turn's batch
    HttpExchange head;                 // a request's head while the handler decides on its body
    std::unordered_map<int, std::unique_ptr<Connection>> connections;
    std::vector<Connection*> touched, carried;
    std::vector<HttpExchange> exchanges;
    std::vector<Owner> owners;
    std::vector<char> scratch = std::vector<char>(ReadChunk);

    ~Loop() {
        for (auto& [fd, conn] : connections) close(fd);
        if (Epoll >= 0) close(Epoll);
        if (Wake >= 0) close(Wake);
    }
};

namespace {

void Watch(int epoll, Connection& conn, std::uint32_t events, int op) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = &conn;
    epoll_ctl(epoll, op, conn.Fd, &event);
}

// Answers the current request from the HTTP layer and closes; drain: its body may still be coming.
void Refuse(Connection& conn, HttpResponse response, bool drain) {
    conn.Failure = std::move(response);
    conn.CloseAfterWrite = true;
    conn.DrainAfterWrite = drain;
}

void Fail(Connection& conn, int status, std::string_view message, bool drain = false) {
    HttpResponse response;
    response.Status = status;
    response.Body = std::string(R"({"error":")") + std::string(message) + "\"}";
    Refuse(conn, std::move(response), drain);
}

// Whatever a handler had made of the answer is replaced; HEAD stays without a body.
void InternalError(HttpResponse& response) {
    bool headOnly = response.HeadOnly;
    response.Reset();
    response.Status = 500;
    response.Body = R"({"error":"internal error"})";
    response.HeadOnly = headOnly;
}

// One count per client: an IPv4 address, or the /64 of an IPv6 one. IPv4 keys sit in ffff:ffff::/32,
// which holds no routable IPv6 networks.
std::uint64_t AddressKey(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET) {
        return 0xFFFF'FFFF'0000'0000ULL | ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr);
    }
    if (peer.ss_family == AF_INET6) {
        const auto& bytes = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr.s6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr)) {
            return 0xFFFF'FFFF'0000'0000ULL | (std::uint64_t{bytes[12]} << 24) | (std::uint64_t{bytes[13]} << 16) |
                   (std::uint64_t{bytes[14]} << 8) | bytes[15];
        }
        std::uint64_t prefix = 0;
        for (int i = 0; i < 8; ++i) prefix = (prefix << 8) | bytes[i];
        return prefix == 0 ? 1 : prefix;
    }
    return 1; // Unix sockets and the like: one client
}

struct Parsed {
    std::string_view Method, Target, Authorization, IfNoneMatch, AcceptEncoding;
    std::size_t ContentLength = 0;
    bool KeepAlive = true, Expect100 = false;
};

// The request line and headers of one header block (without its final blank line); false when malformed.
bool ParseHead(std::string_view head, Parsed& parsed, bool& chunked) {
    std::size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    std::size_t firstSpace = line.find(' ');
    std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return false;
    parsed.Method = line.substr(0, firstSpace);
    parsed.Target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    std::string_view version = line.substr(lastSpace + 1);
    if (parsed.Method.empty() || parsed.Target.empty() || parsed.Target.front() != '/') return false;
    if (version == "HTTP/1.1") parsed.KeepAlive = true;
    else if (version == "HTTP/1.0") parsed.KeepAlive = false;
    else return false;

    bool haveLength = false;
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        std::size_t end = rest.find("\r\n");
        std::string_view header = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        std::size_t colon = header.find(':');
        if (colon == 0 || colon == std::string_view::npos || header.front() == ' ' || header.front() == '\t')
            return false;
        std::string_view name = header.substr(0, colon);
        if (name.back() == ' ' || name.back() == '\t') return false;
        std::string_view value = header.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (EqualsNoCase(name, "content-length")) {
            std::size_t length = 0;
            auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (value.empty() || error != std::errc() || ptr != value.data() + value.size()) return false;
            if (haveLength && length != parsed.ContentLength) return false;
            parsed.ContentLength = length;
            haveLength = true;
        } else if (EqualsNoCase(name, "transfer-encoding")) {
            chunked = true;
        } else if (EqualsNoCase(name, "authorization")) {
            if (parsed.Authorization.empty()) parsed.Authorization = value;
        } else if (EqualsNoCase(name, "if-none-match")) {
            if (parsed.IfNoneMatch.empty()) parsed.IfNoneMatch = value;
        } else if (EqualsNoCase(name, "accept-encoding")) {
            if (parsed.AcceptEncoding.empty()) parsed.AcceptEncoding = value;
        } else if (EqualsNoCase(name, "connection")) {
            if (HasToken(value, "close")) parsed.KeepAlive = false;
            else if (HasToken(value, "keep-alive")) parsed.KeepAlive = true;
        } else if (EqualsNoCase(name, "expect")) {
            parsed.Expect100 = EqualsNoCase(value, "100-continue");
        }
    }
    return true;
}

} // namespace

void HttpResponse::Reset() {
    std::string body = std::move(Body);
    auto headers = std::move(Headers);
    *this = HttpResponse{};
    body.clear();
    headers.clear();
    Body = std::move(body);
    Headers = std::move(headers);
}

std::optional<std::string> HttpRequest::Param(std::string_view name) const {
    std::string_view rest = Query;
    std::string key, value;
    while (!rest.empty()) {
        std::size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        std::size_t equals = pair.find('=');
        if (!PercentDecode(pair.substr(0, equals), key, true) || key != name) continue;
        if (equals == std::string_view::npos) return std::string();
        if (!PercentDecode(pair.substr(equals + 1), value, true)) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

HttpServer::HttpServer(IHttpBatchHandler& handler, HttpLimits limits, int loops)
    : handler(handler), limits(limits), loopCount(std::max(1, loops)) {
    for (int i = 0; i < loopCount; ++i) {
        auto loop = std::make_unique<Loop>();
        loop->Index = i;
        loop->Epoll = epoll_create1(EPOLL_CLOEXEC);
        loop->Wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (loop->Epoll < 0 || loop->Wake < 0) throw std::runtime_error("cannot create an event loop");
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = &loop->Wake;
        epoll_ctl(loop->Epoll, EPOLL_CTL_ADD, loop->Wake, &event);
        this->loops.push_back(std::move(loop));
    }
}

HttpServer::~HttpServer() {
    loops.clear();
    if (listener >= 0) close(listener);
}

int HttpServer::Bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    auto fail = [&] { return std::runtime_error("cannot listen on " + host + ":" + service); };
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) throw fail();
    int fd = -1;
    for (addrinfo* at = found; at && fd < 0; at = at->ai_next) {
        fd = socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) continue;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (bind(fd, at->ai_addr, at->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) throw fail();
    sockaddr_storage bound{};
    socklen_t length = sizeof(bound);
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    int boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                      : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (listener >= 0) close(listener);
    listener = fd;
    for (auto& loop : loops) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLEXCLUSIVE;
        event.data.ptr = &listener;
        epoll_ctl(loop->Epoll, EPOLL_CTL_ADD, listener, &event);
        loop->Listening = true;
    }
    return boundPort;
}

void HttpServer::Stop() {
    stopping = true;
    for (auto& loop : loops) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(loop->Wake, &one, sizeof(one));
    }
}

void HttpServer::Run() {
    auto serve = [this](Loop& loop) {
        auto now = Clock::now();
        auto nextSweep = now;
        epoll_event events[MaxEvents];

        // The time a transfer of `bytes` may take at the slowest allowed rate, on top of the start allowance.
        auto transferTime = [this](std::size_t bytes) {
            std::size_t rate = std::max<std::size_t>(limits.MinBodyBytesPerSecond, 1);
            return limits.IdleTimeout + std::chrono::milliseconds(bytes / rate * 1000 + bytes % rate * 1000 / rate);
        };
        auto queue = [&loop](Connection& conn) {
            if (!conn.Queued) {
                conn.Queued = true;
                loop.touched.push_back(&conn);
            }
        };
        auto idle = [](const Connection& conn) {
            return conn.Out.size() == conn.OutSent && conn.In.size() == conn.InStart;
        };
        // Sets the deadline when a phase begins (or a new request does); bytes within a phase never move it.
        auto arm = [&](Connection& conn) {
            Phase phase = conn.Draining                   ? Phase::Drain
                          : conn.Writing                  ? Phase::Answer
                          : conn.HeaderEnd != 0           ? Phase::Body
                          : conn.In.size() > conn.InStart ? Phase::Head
                                                          : Phase::Idle;
            if (phase == conn.Waiting && conn.ArmedFor == conn.Taken) return;
            conn.Waiting = phase;
            conn.ArmedFor = conn.Taken;
            switch (phase) {
            case Phase::Idle: conn.Deadline = now + limits.IdleTimeout; break;
            case Phase::Head: conn.Deadline = now + limits.HeaderTimeout; break;
            case Phase::Body: conn.Deadline = now + transferTime(conn.Expected - conn.HeaderEnd); break;
            case Phase::Answer: conn.Deadline = now + transferTime(conn.Out.size() - conn.OutSent); break;
            case Phase::Drain: conn.Deadline = now + limits.IdleTimeout; break;
            }
        };
        // Keeps the answer budget in step with what this connection has not sent yet.
        auto settle = [&](Connection& conn) {
            std::size_t pending = conn.Dead ? 0 : conn.Out.size() - conn.OutSent;
            if (pending > conn.Charged) answerBytes.fetch_add(pending - conn.Charged);
            else if (pending < conn.Charged) answerBytes.fetch_sub(conn.Charged - pending);
            conn.Charged = pending;
        };
        auto transmit = [&](Connection& conn) {
            while (!conn.Dead && conn.OutSent < conn.Out.size()) {
                ssize_t sent =
                    send(conn.Fd, conn.Out.data() + conn.OutSent, conn.Out.size() - conn.OutSent, MSG_NOSIGNAL);
                if (sent > 0) {
                    conn.OutSent += static_cast<std::size_t>(sent);
                    conn.LastSent = now;
                } else if (sent < 0 && errno == EINTR) {
                    continue;
                } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    if (!conn.Writing) {
                        Watch(loop.Epoll, conn, EPOLLOUT, EPOLL_CTL_MOD);
                        conn.LastSent = now;
                    }
                    conn.Writing = true;
                    return;
                } else {
                    conn.Dead = true;
                }
            }
            if (conn.Dead) return;
            conn.Out.clear();
            conn.OutSent = 0;
            if (conn.Out.capacity() > ReadChunk) std::string().swap(conn.Out);
            if (conn.Writing) {
                Watch(loop.Epoll, conn, EPOLLIN, EPOLL_CTL_MOD);
                conn.Writing = false;
            }
            if (conn.CloseAfterWrite && !conn.Draining) {
                if (conn.DrainAfterWrite) {
                    shutdown(conn.Fd, SHUT_WR);
                    conn.Draining = true;
                    std::string().swap(conn.In);
                    conn.InStart = conn.HeaderEnd = conn.Searched = conn.Expected = 0;
                } else {
                    conn.Dead = true;
                }
            }
        };
        auto flush = [&](Connection& conn) {
            transmit(conn);
            settle(conn);
        };
        auto receive = [&](Connection& conn) {
            if (conn.InStart > 0) {
                conn.In.erase(0, conn.InStart);
                conn.InStart = 0;
            }
            // Only a body admitted into the budget is buffered beyond one header block and a read.
            std::size_t cap = conn.Reserved > 0 ? conn.Expected : limits.MaxHeaderBytes + ReadChunk;
            if (conn.Reserved > 0 && conn.Expected > conn.In.capacity()) conn.In.reserve(conn.Expected);
            for (std::size_t taken = 0; taken < MaxReadPerTurn && (conn.Draining || conn.In.size() < cap);) {
                std::size_t room =
                    conn.Draining ? loop.scratch.size() : std::min(loop.scratch.size(), cap - conn.In.size());
                ssize_t got = recv(conn.Fd, loop.scratch.data(), room, 0);
                if (got > 0) {
                    taken += static_cast<std::size_t>(got);
                    if (!conn.Draining) conn.In.append(loop.scratch.data(), static_cast<std::size_t>(got));
                    if (static_cast<std::size_t>(got) < room) break;
                } else if (got == 0) {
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
        };
        // The request's fields from its parsed head; false when its path is malformed.
        auto fill = [](HttpExchange& exchange, const Parsed& parsed) {
            HttpRequest& request = exchange.Request;
            request.Method = parsed.Method;
            std::string_view target = parsed.Target;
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
            request.Body = {};
            // Whoever answers, an answer to HEAD never carries its body.
            exchange.Response.HeadOnly = parsed.Method == "HEAD";
            return true;
        };
        // A body still to come is admitted by the handler, then into the budget; false when refused.
        auto admit = [&](Connection& conn, const Parsed& parsed) {
            loop.head.Response.Reset();
            if (!fill(loop.head, parsed)) {
                Fail(conn, 400, "bad request", true);
                return false;
            }
            HttpResponse& refusal = loop.head.Response;
            bool admitted = false;
            try {
                admitted = handler.Admit(loop.head.Request, refusal);
            } catch (const std::exception& error) {
                ServerLog::Exception(std::string("request check failed: ") + error.what());
                InternalError(refusal);
            }
            if (!admitted) {
                Refuse(conn, std::move(refusal), true);
                return false;
            }
            std::size_t length = parsed.ContentLength;
            if (bodyBytes.fetch_add(length) + length > limits.BodyMemoryBytes) {
                bodyBytes.fetch_sub(length);
                HttpResponse busy{503, R"({"error":"server busy"})", {}};
                busy.Headers.emplace_back("Retry-After", "1");
                Refuse(conn, std::move(busy), true);
                return false;
            }
            conn.Reserved = length;
            return true;
        };
        // Complete requests of one connection into the batch; stops at an error or an incomplete one.
        auto parse = [&](Connection& conn) {
            for (std::size_t taken = 0; taken < limits.MaxPipelined && !conn.CloseAfterWrite; ++taken) {
                std::string_view data(conn.In.data() + conn.InStart, conn.In.size() - conn.InStart);
                if (data.empty()) return;
                if (conn.HeaderEnd == 0) {
                    std::size_t from = conn.Searched >= 3 ? conn.Searched - 3 : 0;
                    std::size_t end = data.find("\r\n\r\n", from);
                    if (end == std::string_view::npos) {
                        conn.Searched = data.size();
                        if (data.size() > limits.MaxHeaderBytes) Fail(conn, 400, "request headers too large");
                        return;
                    }
                    conn.HeaderEnd = end + 4;
                    if (conn.HeaderEnd > limits.MaxHeaderBytes) return Fail(conn, 400, "request headers too large");
                }
                Parsed parsed;
                bool chunked = false;
                if (!ParseHead(data.substr(0, conn.HeaderEnd - 4), parsed, chunked))
                    return Fail(conn, 400, "bad request");
                if (chunked) return Fail(conn, 400, "request bodies need a Content-Length", true);
                if (parsed.ContentLength > limits.MaxBodyBytes) return Fail(conn, 413, "request body too large", true);
                if (data.size() < conn.HeaderEnd + parsed.ContentLength) {
                    if (conn.Reserved == 0 && !admit(conn, parsed)) return;
                    if (parsed.Expect100 && !conn.Continued) {
                        conn.Out += Continue;
                        conn.Continued = true;
                    }
                    // Reserved at the next read: earlier requests of this turn still point into In.
                    conn.Expected = conn.HeaderEnd + parsed.ContentLength;
                    return;
                }
                if (conn.Reserved == 0 && answerBytes.load() > limits.AnswerMemoryBytes) {
                    HttpResponse busy{503, R"({"error":"server busy"})", {}};
                    busy.Headers.emplace_back("Retry-After", "1");
                    return Refuse(conn, std::move(busy), true);
                }
                if (loop.owners.size() == loop.exchanges.size()) loop.exchanges.emplace_back();
                HttpExchange& exchange = loop.exchanges[loop.owners.size()];
                exchange.Response.Reset();
                if (!fill(exchange, parsed)) return Fail(conn, 400, "bad request");
                exchange.Request.Body = data.substr(conn.HeaderEnd, parsed.ContentLength);
                bool keepAlive = parsed.KeepAlive && !stopping;
                loop.owners.push_back({&conn, keepAlive});
                conn.InStart += conn.HeaderEnd + parsed.ContentLength;
                conn.HeaderEnd = conn.Searched = conn.Expected = 0;
                conn.Continued = false;
                ++conn.Taken;
                if (conn.Reserved > 0) {
                    loop.releaseAfterBatch += conn.Reserved;
                    conn.Reserved = 0;
                    conn.Shrink = true;
                }
                if (!keepAlive) conn.CloseAfterWrite = true;
            }
        };
        auto pauseAccepting = [&] {
            if (loop.Listening) epoll_ctl(loop.Epoll, EPOLL_CTL_DEL, listener, nullptr);
            loop.Listening = false;
            loop.AcceptPaused = true;
            loop.ResumeAccepting = now + AcceptPause;
            auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
            auto due = nextDescriptorWarning.load();
            if (nowMs >= due && nextDescriptorWarning.compare_exchange_strong(due, nowMs + 10'000))
                ServerLog::Warning(OutOfDescriptors);
        };
        auto resumeAccepting = [&] {
            if (!loop.AcceptPaused || stopping) return;
            epoll_event event{};
            event.events = EPOLLIN | EPOLLEXCLUSIVE;
            event.data.ptr = &listener;
            epoll_ctl(loop.Epoll, EPOLL_CTL_ADD, listener, &event);
            loop.Listening = true;
            loop.AcceptPaused = false;
        };
        auto accept = [&] {
            for (int i = 0; i < MaxAcceptsPerTurn; ++i) {
                sockaddr_storage peer{};
                socklen_t length = sizeof(peer);
                int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    // The listener stays readable: taking no connection must not mean trying again at once.
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pauseAccepting();
                    return;
                }
                if (open.fetch_add(1) >= limits.MaxConnections) {
                    open.fetch_sub(1);
                    close(fd);
                    continue;
                }
                std::uint64_t key = 0;
                if (limits.MaxConnectionsPerAddress > 0) {
                    key = AddressKey(peer);
                    std::lock_guard guard(addressLock);
                    std::size_t& count = perAddress[key];
                    if (count >= limits.MaxConnectionsPerAddress) {
                        open.fetch_sub(1);
                        close(fd);
                        continue;
                    }
                    ++count;
                }
                int on = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
                auto conn = std::make_unique<Connection>();
                conn->Fd = fd;
                conn->Peer = key;
                conn->Deadline = now + limits.IdleTimeout;
                Watch(loop.Epoll, *conn, EPOLLIN, EPOLL_CTL_ADD);
                loop.connections.emplace(fd, std::move(conn));
            }
        };
        auto bury = [&] {
            bool closed = false;
            for (auto it = loop.connections.begin(); it != loop.connections.end();) {
                Connection& conn = *it->second;
                if (conn.Dead) {
                    epoll_ctl(loop.Epoll, EPOLL_CTL_DEL, it->first, nullptr);
                    close(it->first);
                    open.fetch_sub(1);
                    if (conn.Reserved > 0) bodyBytes.fetch_sub(conn.Reserved);
                    if (conn.Charged > 0) answerBytes.fetch_sub(conn.Charged);
                    if (conn.Peer != 0) {
                        std::lock_guard guard(addressLock);
                        auto count = perAddress.find(conn.Peer);
                        if (count != perAddress.end() && --count->second == 0) perAddress.erase(count);
                    }
                    it = loop.connections.erase(it);
                    closed = true;
                } else {
                    ++it;
                }
            }
            if (closed) resumeAccepting();
        };

        for (;;) {
            if (stopping && !loop.StopStarted) {
                loop.StopStarted = true;
                loop.StopDeadline = now + limits.StopGrace;
                if (loop.Listening) epoll_ctl(loop.Epoll, EPOLL_CTL_DEL, listener, nullptr);
                loop.Listening = false;
                loop.AcceptPaused = false;
                for (auto& [fd, conn] : loop.connections)
                    if (idle(*conn) && conn->HeaderEnd == 0) conn->Dead = true;
                bury();
            }
            if (stopping && loop.connections.empty()) return;
            if (loop.AcceptPaused && now >= loop.ResumeAccepting) resumeAccepting();

            // Connections with requests left over from the last turn need no event to go on.
            loop.touched.swap(loop.carried);
            for (Connection* conn : loop.touched) conn->Queued = true;
            loop.carried.clear();
            int timeout = !loop.touched.empty() ? 0 : stopping ? 50 : loop.AcceptPaused ? 20 : SweepMs;
            int count = epoll_wait(loop.Epoll, events, MaxEvents, timeout);
            now = Clock::now();
            for (int i = 0; i < count; ++i) {
                void* tag = events[i].data.ptr;
                if (tag == &listener) {
                    if (!stopping) accept();
                } else if (tag == &loop.Wake) {
                    std::uint64_t ignored;
                    [[maybe_unused]] auto got = read(loop.Wake, &ignored, sizeof(ignored));
                } else {
                    auto& conn = *static_cast<Connection*>(tag);
                    if (events[i].events & EPOLLOUT) flush(conn);
                    if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                        if (conn.Writing && !(events[i].events & EPOLLIN)) conn.Dead = true;
                        else if (!conn.Writing) receive(conn);
                    }
                    queue(conn);
                }
            }

            loop.owners.clear();
            for (Connection* conn : loop.touched)
                if (!conn->Dead && !conn->Writing && !conn->Draining) parse(*conn);
            if (!loop.owners.empty()) {
                try {
                    handler.HandleBatch(std::span<HttpExchange>(loop.exchanges.data(), loop.owners.size()), loop.Index);
                } catch (const std::exception& error) {
                    ServerLog::Exception(std::string("request batch failed: ") + error.what());
                    for (std::size_t i = 0; i < loop.owners.size(); ++i) InternalError(loop.exchanges[i].Response);
                }
            }
            for (std::size_t i = 0; i < loop.owners.size(); ++i) {
                Connection& conn = *loop.owners[i].Conn;
                AppendResponse(conn.Out, loop.exchanges[i].Response, !loop.owners[i].KeepAlive);
            }
            if (loop.releaseAfterBatch > 0) {
                bodyBytes.fetch_sub(loop.releaseAfterBatch);
                loop.releaseAfterBatch = 0;
            }
            for (Connection* conn : loop.touched) {
                conn->Queued = false;
                if (conn->Dead) continue;
                if (conn->Shrink) {
                    // The batch is answered: nothing points into the big body's buffer any more.
                    conn->In.erase(0, conn->InStart);
                    conn->InStart = 0;
                    conn->In.shrink_to_fit();
                    conn->Shrink = false;
                }
                if (conn->Failure) {
                    AppendResponse(conn->Out, *conn->Failure, true);
                    conn->Failure.reset();
                }
                if (conn->PeerClosed && !conn->Draining) conn->CloseAfterWrite = true;
                if (stopping && idle(*conn) && conn->HeaderEnd == 0) conn->CloseAfterWrite = true;
                flush(*conn);
                if (conn->CloseAfterWrite && !conn->Writing && !conn->Draining) conn->Dead = true;
                if (conn->Dead) continue;
                arm(*conn);
                // Complete requests still buffered (over the per-turn share) go on next turn.
                if (!conn->Writing && !conn->Draining && conn->In.size() > conn->InStart && conn->HeaderEnd == 0 &&
                    conn->Searched == 0 && !conn->PeerClosed)
                    loop.carried.push_back(conn);
            }
            loop.touched.clear();

            bool stopDue = loop.StopStarted && now >= loop.StopDeadline;
            if (now >= nextSweep || stopDue) {
                nextSweep = now + std::chrono::milliseconds(SweepMs);
                // A client that takes none of its answers for IdleTimeout is gone, whatever the answers' size.
                for (auto& [fd, conn] : loop.connections)
                    if (stopDue || now >= conn->Deadline ||
                        (conn->Writing && now - conn->LastSent >= limits.IdleTimeout))
                        conn->Dead = true;
                loop.carried.erase(std::remove_if(loop.carried.begin(), loop.carried.end(),
                                                  [](Connection* conn) { return conn->Dead; }),
                                   loop.carried.end());
            }
            bury();
        }
    };

    std::vector<std::thread> threads;
    auto guarded = [this, &serve](Loop& loop) {
        try {
            serve(loop);
        } catch (const std::exception& error) {
            ServerLog::Exception(std::string("event loop failed: ") + error.what());
            Stop();
        }
    };
    for (int i = 1; i < loopCount; ++i) threads.emplace_back([&guarded, this, i] { guarded(*loops[i]); });
    guarded(*loops[0]);
    for (auto& thread : threads) thread.join();
}

} // namespace Gamed
