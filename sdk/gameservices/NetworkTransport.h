#pragma once

// How the network backend's requests reach the service: each is started at once and answered
// exactly once, later. Two kinds exist: HttpClient, which blocks and answers inside Start (the
// backend then gives it a thread of its own), and FetchTransport, the browser's fetch, which answers
// from the page's event loop on the thread that started it.

#include <functional>
#include <stdexcept>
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

// A service URL taken apart: the origin ("https://host:port") and the path prefix every request
// goes under, without a trailing '/' (often empty).
struct ServiceUrl {
    std::string Origin;
    std::string Prefix;

    // Throws std::invalid_argument for a URL that is not http:// or https:// with a host.
    static ServiceUrl Parse(const std::string& url) {
        const std::size_t scheme = url.find("://");
        if (scheme == std::string::npos ||
            (url.compare(0, scheme, "http") != 0 && url.compare(0, scheme, "https") != 0))
            throw std::invalid_argument("Game service URL must start with http:// or https://: " + url);
        const std::size_t pathStart = url.find('/', scheme + 3);
        ServiceUrl parts{url.substr(0, pathStart),
                         pathStart == std::string::npos ? std::string() : url.substr(pathStart)};
        while (!parts.Prefix.empty() && parts.Prefix.back() == '/') parts.Prefix.pop_back();
        if (parts.Origin.size() <= scheme + 3) throw std::invalid_argument("Game service URL has no host: " + url);
        return parts;
    }
};

class NetworkTransport {
public:
    using Answered = std::function<void(NetworkResponse)>;

    virtual ~NetworkTransport() = default;

    // True when Start waits for the answer and calls `answered` before it returns.
    virtual bool Blocking() const = 0;
    // `answered` runs once. The request is read before Start returns, never kept. Answers still due
    // when the transport goes are dropped.
    virtual void Start(const NetworkRequest& request, Answered answered) = 0;
};

} // namespace Sdk::GameServices
