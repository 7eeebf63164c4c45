/*
 * Builds each request as one string, writes it to the stream and reads the answer line by line
 * into status, headers and body. Send opens a connection when none is open and leaves it for the
 * next call, unless the answer says close, its body runs to the end of the connection, or
 * something fails. Nothing locks the stream, so a client serves one thread at a time.
 */
#include "support/HttpClient.h"

#include "support/Loopback.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace TestSupport {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The unsigned char matters: tolower is undefined for negative values, which a plain char can
    // hold.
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

HttpResponse HttpClient::Send(std::string_view method, std::string_view path, std::string_view token,
                              std::string_view body) {
    std::string request = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + std::string(token) + "\r\n";
    request += headers;
    if (!body.empty()) request += "Content-Type: application/json\r\n";
    // An empty POST or PUT still states a length of 0, so the server does not have to guess
    // whether a body follows.
    if (!body.empty() || method == "POST" || method == "PUT")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request.append("\r\n").append(body);

    // A kept connection the server has closed meanwhile fails before any answer: open a new one, once.
    const bool kept = stream.IsOpen();
    // A kept connection gets attempts 0 and 1, a fresh one only attempt 1. Only a false result
    // leads to the second try; exceptions go straight to the caller.
    for (int attempt = kept ? 0 : 1; attempt < 2; ++attempt) {
        if (!stream.IsOpen()) Open();
        HttpResponse response;
        try {
            if (stream.Write(request) && ReadResponse(response, method == "HEAD")) {
                if (Lower(response.Header("Connection")) == "close") stream.Close();
                return response;
            }
        } catch (...) {
            // A half-read answer left on an open stream would be taken for the next request's.
            stream.Close();
            throw;
        }
        stream.Close();
    }
    throw std::runtime_error("no answer from 127.0.0.1:" + std::to_string(port) + " for " + std::string(method) + " " +
                             std::string(path));
}

void HttpClient::Open() {
    const int fd = Loopback::Connect(port, connectTimeout);
    if (fd < 0) throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    stream.Attach(fd, "127.0.0.1:" + std::to_string(port), readTimeout);
}

bool HttpClient::ReadResponse(HttpResponse& response, bool head) {
    std::string line;
    if (!stream.ReadLine(line)) return false;
    // "HTTP/1.1 200" is the shortest line accepted: the status digits are characters 9 to 11,
    // hence 12.
    if (line.rfind("HTTP/1.", 0) != 0 || line.size() < 12) throw std::runtime_error("not an HTTP answer: " + line);
    response.Status = std::stoi(line.substr(9, 3));
    std::optional<std::size_t> length;
    for (;;) {
        if (!stream.ReadLine(line)) throw std::runtime_error("connection lost in the answer's headers");
        if (line.empty()) break;
        const auto colon = line.find(':');
        if (colon == std::string::npos) throw std::runtime_error("unreadable header: " + line);
        // Skips the spaces after the colon; a header with nothing behind it gives an empty value
        // instead of an out-of-range substr.
        std::string value = line.substr(line.find_first_not_of(' ', colon + 1) == std::string::npos
                                            ? line.size()
                                            : line.find_first_not_of(' ', colon + 1));
        if (Lower(line.substr(0, colon)) == "content-length") length = std::stoul(value);
        response.Headers.emplace_back(line.substr(0, colon), std::move(value));
    }
    if (head || response.Status == 304) return true;
    if (length) {
        if (!stream.Read(*length, response.Body)) throw std::runtime_error("connection lost in the answer's body");
        return true;
    }
    response.Body = stream.ReadToEnd();
    stream.Close();
    return true;
}

} // namespace TestSupport
