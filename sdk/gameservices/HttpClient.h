#pragma once

// Blocking HTTP/1.1 with JSON bodies: the network backend's transport on the desktop, where it runs
// on the backend's worker thread.
//
// Implemented: http:// and https:// base URLs (with an optional path prefix), keep-alive, a bearer
//   token, connect and read timeouts; https checks the server's certificate against the system store.
// Missing: proxies, redirects, compression.
// Built only where cpp-httplib is installed (scripts/deps.sh server); elsewhere Available() is false
// and the constructor throws, so the rest of the SDK builds and runs without it.

#include <chrono>
#include <memory>
#include <string>

#include "sdk/gameservices/NetworkTransport.h"

namespace Sdk::GameServices {

class HttpClient final : public NetworkTransport {
public:
    HttpClient(const std::string& baseUrl, std::chrono::milliseconds timeout);
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static bool Available();

    bool Blocking() const override { return true; }
    // Answers before it returns.
    void Start(const NetworkRequest& request, Answered answered) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Sdk::GameServices
