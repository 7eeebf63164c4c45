/*
 * Answers the operator's three routes and keeps a background thread that tests readiness.
 * CheckReadiness stores each finding under the lock, and HandleBatch reads the latest through
 * LastFinding, so a probe never runs the test itself. One condition variable serves both the wait
 * for the first finding and the thread's pause between tests.
 */
#include "server/MetricsEndpoint.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace Gamed {

MetricsEndpoint::MetricsEndpoint(const ServiceMetrics& metrics, std::function<std::optional<std::string>()> ready)
    : metrics(metrics), ready(std::move(ready)), checker([this] { CheckReadiness(); }) {}

MetricsEndpoint::~MetricsEndpoint() {
    {
        // Set under the lock, so the checker cannot miss it between testing the flag and going to
        // sleep. The join then waits for a test under way to finish.
        std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    checker.join();
}

void MetricsEndpoint::CheckReadiness() {
    std::unique_lock guard(lock);
    while (!stopping) {
        // The lock is let go while ready runs, so that a slow test holds up neither readers of the
        // last finding nor the destructor's flag.
        guard.unlock();
        std::optional<std::string> finding;
        try {
            finding = ready();
        } catch (const std::exception& e) {
            // An exception counts as a finding, since one leaving the thread would end the
            // process.
            finding = std::string("readiness check failed: ") + e.what();
        }
        guard.lock();
        notReady = std::move(finding);
        checked = true;
        changed.notify_all();
        // The pause starts after the test: one that takes 3 s repeats every 4 s. Stopping cuts it
        // short.
        changed.wait_for(guard, ReadinessLifetime, [this] { return stopping; });
    }
}

std::optional<std::string> MetricsEndpoint::LastFinding() {
    std::unique_lock guard(lock);
    // checked never goes back to false, so later calls pass straight through.
    changed.wait(guard, [this] { return checked; });
    return notReady;
}

// Called only for requests that announce a body, and no route here uses one.
bool MetricsEndpoint::Admit(const HttpRequest&, HttpResponse& refusal) {
    refusal.Status = 400;
    refusal.Body = R"({"error":"nothing here takes a body"})";
    return false;
}

void MetricsEndpoint::HandleBatch(std::span<HttpExchange> batch, int) {
    for (HttpExchange& exchange : batch) {
        const HttpRequest& request = exchange.Request;
        HttpResponse& response = exchange.Response;
        response.Headers.emplace_back("Cache-Control", "no-store");
        bool known = request.Path == "/metrics" || request.Path == "/healthz" || request.Path == "/readyz";
        if (!known) {
            response.Status = 404;
            response.Body = R"({"error":"no such route"})";
            continue;
        }
        // Set only for known paths, so made-up ones do not turn into route names in logs and
        // metrics.
        response.Route = request.Path;
        if (request.Method != "GET" && request.Method != "HEAD") {
            response.Status = 405;
            response.Headers.emplace_back("Allow", "GET, HEAD");
            response.Body = R"({"error":"this route takes GET, HEAD"})";
            continue;
        }
        if (request.Path == "/metrics") {
            response.ContentType = "text/plain; version=0.0.4; charset=utf-8";
            response.Body = metrics.Render();
        } else if (request.Path == "/healthz") {
            response.Body = R"({"status":"serving"})";
        } else {
            // The finding is empty when ready; otherwise its text becomes the reason in the 503.
            std::optional<std::string> notReady = LastFinding();
            response.Status = notReady ? 503 : 200;
            response.Body = notReady ? nlohmann::json{{"ready", false}, {"reason", *notReady}}.dump()
                                     : nlohmann::json{{"ready", true}}.dump();
        }
    }
}

} // namespace Gamed
