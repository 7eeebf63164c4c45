/*
 * Opens the listening socket, runs one event loop per thread over it and passes stop and wake
 * signals on to the loops. Bind puts the socket in place and tells every loop to listen; Run then
 * blocks until the loops have ended, while Stop and WakeLoop reach them from other threads. Two
 * helpers for reading a query and reusing an answer stand here too.
 */
#include "server/HttpServer.h"

#include "server/HttpEventLoop.h"
#include "server/HttpHead.h"
#include "server/ServerLog.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace Gamed {

void HttpResponse::Reset() {
    // Both are moved out first because the assignment below replaces every member, and their
    // storage would go with the old ones.
    std::string body = std::move(Body);
    auto headers = std::move(Headers);
    *this = HttpResponse{};
    if (body.capacity() > KeptBodyBytes) body = std::string();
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
        // A name with a broken escape is skipped like one that does not match, and the first match
        // decides: "a=1&a=2" gives "1" for a.
        if (!PercentDecode(pair.substr(0, equals), key, true) || key != name) continue;
        // A bare name, as in "?a&b=1", is present with an empty value, which differs from absent.
        if (equals == std::string_view::npos) return std::string();
        if (!PercentDecode(pair.substr(equals + 1), value, true)) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

HttpServer::HttpServer(IHttpBatchHandler& handler, HttpLimits limits, int loops)
    : handler(handler), limits(limits), loopCount(std::max(1, loops)) {
    for (int i = 0; i < loopCount; ++i) this->loops.push_back(std::make_unique<HttpEventLoop>(*this, i));
}

HttpServer::~HttpServer() {
    // The loops hold a reference to this server, so they go while the listener and the other
    // members still exist.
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
    // The first address that both binds and listens wins; a failed one resets fd to -1, which
    // keeps the search going.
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
    // With port 0 the system chose the port, so it is read back from the socket.
    sockaddr_storage bound{};
    socklen_t length = sizeof(bound);
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    int boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                      : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // The old listener is closed only now, so a Bind that throws leaves it in place.
    if (listener >= 0) close(listener);
    listener = fd;
    for (auto& loop : loops) loop->Listen();
    return boundPort;
}

void HttpServer::Stop() {
    // Set before the wake-ups, so a loop that wakes finds the flag already up.
    stopping = true;
    for (auto& loop : loops) loop->Wake();
}

void HttpServer::WakeLoop(int loop) {
    if (loop >= 0 && loop < loopCount) loops[static_cast<std::size_t>(loop)]->Wake();
}

void HttpServer::Run() {
    auto guarded = [this](HttpEventLoop& loop) {
        try {
            loop.Run();
        } catch (const std::exception& error) {
            ServerLog::Exception(std::string("event loop failed: ") + error.what());
            // A loop that fails stops the others too; otherwise the joins below would wait on
            // loops that were never told to end.
            Stop();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < loopCount; ++i) threads.emplace_back([&guarded, this, i] { guarded(*loops[i]); });
    guarded(*loops[0]);
    for (auto& thread : threads) thread.join();
}

} // namespace Gamed
