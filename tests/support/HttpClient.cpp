#include "support/HttpClient.h"

#include "support/Loopback.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <stdexcept>

namespace TestSupport {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

} // namespace

std::string HttpResponse::Header(std::string_view name) const {
    const std::string wanted = Lower(name);
    for (const auto& [key, value] : Headers)
        if (Lower(key) == wanted) return value;
    return {};
}

HttpClient::HttpClient(int serverPort) : port(serverPort) {}

HttpClient::~HttpClient() { Close(); }

HttpResponse HttpClient::Send(std::string_view method, std::string_view path, std::string_view token,
                              std::string_view body) {
    std::string request = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + std::string(token) + "\r\n";
    if (!body.empty()) request += "Content-Type: application/json\r\n";
    if (!body.empty() || method == "POST" || method == "PUT")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request.append("\r\n").append(body);

    // A kept connection the server has closed meanwhile fails before any answer: open a new one, once.
    const bool kept = fd >= 0;
    for (int attempt = kept ? 0 : 1; attempt < 2; ++attempt) {
        if (fd < 0) Open();
        HttpResponse response;
        try {
            if (Write(request) && ReadResponse(response)) {
                if (Lower(response.Header("Connection")) == "close") Close();
                return response;
            }
        } catch (...) {
            Close();
            throw;
        }
        Close();
    }
    throw std::runtime_error("no answer from 127.0.0.1:" + std::to_string(port) + " for " + std::string(method) + " " +
                             std::string(path));
}

void HttpClient::Open() {
    fd = Loopback::Connect(port, connectTimeout);
    if (fd < 0) throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    timeval wait{static_cast<time_t>(readTimeout.count() / 1000),
                 static_cast<suseconds_t>(readTimeout.count() % 1000 * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    buffer.clear();
    offset = 0;
}

void HttpClient::Close() {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool HttpClient::Write(std::string_view bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool HttpClient::Fill() {
    if (offset > 0) {
        buffer.erase(0, offset);
        offset = 0;
    }
    char chunk[16384];
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            throw std::runtime_error("no answer from 127.0.0.1:" + std::to_string(port) + " within " +
                                     std::to_string(readTimeout.count()) + " ms");
        return false;
    }
}

bool HttpClient::ReadLine(std::string& line) {
    for (;;) {
        if (const auto end = buffer.find("\r\n", offset); end != std::string::npos) {
            line = buffer.substr(offset, end - offset);
            offset = end + 2;
            return true;
        }
        if (!Fill()) return false;
    }
}

bool HttpClient::Read(std::size_t count, std::string& bytes) {
    while (buffer.size() - offset < count)
        if (!Fill()) return false;
    bytes = buffer.substr(offset, count);
    offset += count;
    return true;
}

bool HttpClient::ReadResponse(HttpResponse& response) {
    std::string line;
    if (!ReadLine(line)) return false;
    if (line.rfind("HTTP/1.", 0) != 0 || line.size() < 12) throw std::runtime_error("not an HTTP answer: " + line);
    response.Status = std::stoi(line.substr(9, 3));
    std::optional<std::size_t> length;
    for (;;) {
        if (!ReadLine(line)) throw std::runtime_error("connection lost in the answer's headers");
        if (line.empty()) break;
        const auto colon = line.find(':');
        if (colon == std::string::npos) throw std::runtime_error("unreadable header: " + line);
        std::string value = line.substr(line.find_first_not_of(' ', colon + 1) == std::string::npos
                                            ? line.size()
                                            : line.find_first_not_of(' ', colon + 1));
        if (Lower(line.substr(0, colon)) == "content-length") length = std::stoul(value);
        response.Headers.emplace_back(line.substr(0, colon), std::move(value));
    }
    if (length) {
        if (!Read(*length, response.Body)) throw std::runtime_error("connection lost in the answer's body");
        return true;
    }
    while (Fill()) {}
    response.Body = buffer.substr(offset);
    Close();
    return true;
}

} // namespace TestSupport
