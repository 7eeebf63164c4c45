#pragma once

#include "server/HttpServer.h"
#include "server/ServiceMetrics.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Gamed {

// What the operator's address (--metrics-listen) answers, GET only:
//   /metrics  the counters and gauges in the Prometheus text format;
//   /healthz  200 while the process serves;
//   /readyz   200 when `ready` finds nothing wrong, else 503 with the reason. `ready` runs on a thread
//             of its own about once a second (so probes cannot make it hammer Redis) and /readyz
//             answers its last finding: a slow Redis never holds up the operator's other routes.
class MetricsEndpoint : public IHttpBatchHandler {
public:
    static constexpr std::chrono::seconds ReadinessLifetime{1};

    // ready: nothing when ready, else why not.
    MetricsEndpoint(const ServiceMetrics& metrics, std::function<std::optional<std::string>()> ready);
    ~MetricsEndpoint() override;
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    void HandleBatch(std::span<HttpExchange> batch, int loop) override;
    bool Admit(const HttpRequest& head, HttpResponse& refusal) override;

private:
    void CheckReadiness();
    // The last finding; waits for the first one only.
    std::optional<std::string> LastFinding();

    const ServiceMetrics& metrics;
    std::function<std::optional<std::string>()> ready;
    std::mutex lock;
    std::condition_variable changed;
    std::optional<std::string> notReady; // guarded by lock
    bool checked = false;                // guarded by lock
    bool stopping = false;               // guarded by lock
    std::thread checker;
};

} // namespace Gamed
