#pragma once

#include "support/SocketStream.h"

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TestSupport {

struct HttpResponse {
    int Status = 0;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;

    // The first header of that name, whatever its case; empty when there is none.
    std::string Header(std::string_view name) const;
};

// One keep-alive HTTP/1.1 connection to 127.0.0.1:port, opened on the first request and again
// after the server closed it. Answers need a Content-Length or end with the connection.
class HttpClient {
public:
    explicit HttpClient(int port);

    // Bound each connect, and each wait for more of an answer, from the next connection on (10 s
    // each to begin with).
    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout = timeout; }
    void SetReadTimeout(std::chrono::milliseconds timeout) { readTimeout = timeout; }
    // A header sent with every request from now on, such as a proxy's "X-Real-IP: 192.0.2.7".
    void AddHeader(std::string_view name, std::string_view value) {
        headers.append(name).append(": ").append(value).append("\r\n");
    }

    // A non-empty token goes as "Authorization: Bearer TOKEN", a non-empty body as JSON. Throws when
    // no answer comes (connection refused or lost, read timeout).
    HttpResponse Send(std::string_view method, std::string_view path, std::string_view token = {},
                      std::string_view body = {});

private:
    void Open();
    // False when the connection ended before the answer's first line.
    // head: the answer to a HEAD, which has no body whatever its length says.
    bool ReadResponse(HttpResponse& response, bool head);

    int port;
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds readTimeout{std::chrono::seconds(10)};
    SocketStream stream;
    std::string headers;
};

} // namespace TestSupport
