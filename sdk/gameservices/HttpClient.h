#pragma once

// Blocking HTTP/1.1 with JSON bodies, for the network backend's worker thread.
//
// Implemented: http:// and https:// base URLs (with an optional path prefix), keep-alive, a bearer
//   token, connect and read timeouts; https checks the server's certificate against the system store.
// Missing: proxies, redirects, compression.
// Built only where cpp-httplib is installed (scripts/deps.sh server); elsewhere Available() is false
// and the constructor throws, so the rest of the SDK builds and runs without it.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace Sdk::GameServices {

class HttpClient {
public:
    struct Response {
        int Status = 0; // 0: no answer (no connection, timeout)
        std::string Body;
    };

    HttpClient(const std::string& baseUrl, std::chrono::milliseconds timeout);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static bool Available();

    // path starts with '/'; an empty body sends none.
    Response Send(std::string_view method, const std::string& path, const std::string& bearerToken,
                  const std::string& body);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Sdk::GameServices
