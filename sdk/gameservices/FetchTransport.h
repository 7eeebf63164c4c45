#pragma once

// The network backend's transport in the browser build: the page's fetch, answered from its event
// loop, on the one thread the page has. Each request ends after the timeout at the latest. Browser
// build only: elsewhere its source compiles to nothing and the HTTP client is the transport.

#include <chrono>
#include <cstdint>
#include <string>

#include "sdk/gameservices/NetworkTransport.h"

namespace Sdk::GameServices {

class FetchTransport final : public NetworkTransport {
public:
    // Throws for a URL that is not http:// or https://.
    FetchTransport(std::string baseUrl, std::chrono::milliseconds timeout);
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    bool Blocking() const override { return false; }
    void Start(const NetworkRequest& request, Answered answered) override;

private:
    std::string baseUrl; // without a trailing '/'
    std::chrono::milliseconds timeout;
    std::uint64_t owner; // tells this transport's answers from those of one before it
};

} // namespace Sdk::GameServices
