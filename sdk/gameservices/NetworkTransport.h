#pragma once

// How the network backend's requests reach the service: each is started at once and answered
// exactly once, later. Two kinds exist: HttpClient, which blocks and answers inside Start (the
// backend then gives it a thread of its own), and FetchTransport, the browser's fetch, which answers
// from the page's event loop on the thread that started it.

#include <functional>
#include <string>

namespace Sdk::GameServices {

struct NetworkRequest {
    std::string Method; // GET, PUT or POST
    std::string Path;   // starts with '/', relative to the service URL
    std::string BearerToken;
    std::string Body; // JSON; empty sends none
};

struct NetworkResponse {
    int Status = 0; // 0: no answer (no connection, timeout)
    std::string Body;
};

class NetworkTransport {
public:
    using Answered = std::function<void(NetworkResponse)>;

    virtual ~NetworkTransport() = default;

    // True when Start waits for the answer and calls `answered` before it returns.
    virtual bool Blocking() const = 0;
    // `answered` runs once. Answers still due when the transport goes are dropped.
    virtual void Start(NetworkRequest request, Answered answered) = 0;
};

} // namespace Sdk::GameServices
