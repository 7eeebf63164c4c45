#pragma once

#include "server/HttpServer.h"
#include "server/ServiceMetrics.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace Gamed {

// What the operator's address (--metrics-listen) answers, GET only:
//   /metrics  the counters and gauges in the Prometheus text format;
//   /healthz  200 while the process serves;
//   /readyz   200 when `ready` finds nothing wrong, else 503 with the reason; its answer is kept for a
//             second, so probes cannot make it hammer Redis.
class MetricsEndpoint : public IHttpBatchHandler {
public:
    static constexpr std::chrono::seconds ReadinessLifetime{1};

    // ready: nothing when ready, else why not.
    MetricsEndpoint(const ServiceMetrics& metrics, std::function<std::optional<std::string>()> ready);

    void HandleBatch(std::span<HttpExchange> batch, int loop) override;
    bool Admit(const HttpRequest& head, HttpResponse& refusal) override;

private:
    const ServiceMetrics& metrics;
    std::function<std::optional<std::string>()> ready;
    std::optional<std::string> notReady;
    std::chrono::steady_clock::time_point checkedAt{};
    bool checked = false;
};

} // namespace Gamed
