/*
 * Carries one JSON request at a time over cpp-httplib and answers through the callback before
 * Start returns. The constructor splits the base URL into an origin, which the client connects to,
 * and a prefix, which Start puts before each request's path. Without BREV_HTTP_CLIENT the same
 * members are built with a constructor that throws, so code that uses the class links either way
 * and can ask Available() first.
 */
#include "sdk/gameservices/HttpClient.h"

#include <stdexcept>

#if BREV_HTTP_CLIENT
#include <httplib.h>
#endif

namespace Sdk::GameServices {

#if BREV_HTTP_CLIENT

struct HttpClient::Impl {
    Impl(const std::string& origin, std::string prefix) : client(origin), prefix(std::move(prefix)) {}
    httplib::Client client;
    std::string prefix;
};

HttpClient::HttpClient(const std::string& baseUrl, std::chrono::milliseconds timeout) {
    ServiceUrl url = ServiceUrl::Parse(baseUrl);
    impl = std::make_unique<Impl>(url.Origin, std::move(url.Prefix));
    if (!impl->client.is_valid()) throw std::invalid_argument("Game service URL is not usable: " + baseUrl);
    // httplib takes a timeout as whole seconds plus the rest in microseconds: 2500 ms becomes 2 s
    // and 500000 us.
    const auto seconds = static_cast<time_t>(timeout.count() / 1000);
    const auto micros = static_cast<time_t>(timeout.count() % 1000 * 1000);
    impl->client.set_connection_timeout(seconds, micros);
    impl->client.set_read_timeout(seconds, micros);
    impl->client.set_write_timeout(seconds, micros);
    impl->client.set_keep_alive(true);
    impl->client.set_tcp_nodelay(true);
}

HttpClient::~HttpClient() = default;

bool HttpClient::Available() { return true; }

void HttpClient::Start(const NetworkRequest& request, Answered answered) {
    httplib::Headers headers;
    if (!request.BearerToken.empty()) headers.emplace("Authorization", "Bearer " + request.BearerToken);
    const std::string target = impl->prefix + request.Path;
    auto send = [&]() -> httplib::Result {
        if (request.Method == "GET") return impl->client.Get(target.c_str(), headers);
        if (request.Method == "PUT") return impl->client.Put(target.c_str(), headers, request.Body, "application/json");
        if (request.Method == "POST")
            return impl->client.Post(target.c_str(), headers, request.Body, "application/json");
        throw std::invalid_argument("HTTP method not supported: " + request.Method);
    };
    httplib::Result result = send();
    // A result without a response means that the exchange itself failed, for example on a refused
    // connection or a timeout. It is answered with a default NetworkResponse instead of an
    // exception, so the caller handles it like any other status.
    if (!result) return answered({});
    answered({result->status, result->body});
}

#else

struct HttpClient::Impl {};

HttpClient::HttpClient(const std::string&, std::chrono::milliseconds) {
    throw std::runtime_error("This build has no HTTP client; install libcpp-httplib-dev (scripts/deps.sh server) "
                             "and rebuild to use a network game service");
}

HttpClient::~HttpClient() = default;

bool HttpClient::Available() { return false; }

void HttpClient::Start(const NetworkRequest&, Answered answered) { answered({}); }

#endif

} // namespace Sdk::GameServices
