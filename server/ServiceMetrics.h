#pragma once

#include "server/HttpServer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Gamed {

// A count that only rises, which any thread may add to without a lock. Handed out once by
// ServiceMetrics and kept by its user (a Redis node's connection keeps its own, say).
using MetricCounter = std::atomic<std::uint64_t>;

// What the service counts, rendered in the Prometheus text format for /metrics.
//
// Rules callers rely on:
// 1. Counter returns the same counter for the same name and labels, and it lives as long as this object.
// 2. A gauge's read runs on the thread that renders, so it reads only what is safe there (atomics).
// 3. Answered (the HTTP server's observer) counts every answer by route and status and puts its time in
//    the route's histogram; any thread may call it.
class ServiceMetrics : public IHttpAnswerObserver {
public:
    using Labels = std::vector<std::pair<std::string, std::string>>;

    ServiceMetrics();
    ServiceMetrics(const ServiceMetrics&) = delete;
    ServiceMetrics& operator=(const ServiceMetrics&) = delete;

    MetricCounter& Counter(std::string_view name, std::string_view help, const Labels& labels);
    void Gauge(std::string_view name, std::string_view help, const Labels& labels, std::function<double()> read);

    void Answered(const HttpAnswer& answer) override;

    std::string Render() const;

    // Upper bounds of the request time histogram's buckets, in seconds.
    static constexpr std::array<double, 12> Buckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};

private:
    struct Family {
        std::string Help;
        std::string Type;
    };
    struct CounterEntry {
        std::string Name;
        std::string Labels; // rendered: {a="b",c="d"} or empty
        MetricCounter Value{0};
    };
    struct GaugeEntry {
        std::string Name;
        std::string Labels;
        std::function<double()> Read;
    };
    struct RouteTimes {
        std::string Route;
        std::array<std::atomic<std::uint64_t>, Buckets.size() + 1> Counts{}; // the last: above every bound
        std::atomic<std::uint64_t> Count{0};
        std::atomic<std::uint64_t> SumMicros{0};
    };

    void Declare(std::string_view name, std::string_view help, std::string_view type);
    RouteTimes& TimesFor(std::string_view route);
    MetricCounter& RequestsFor(std::string_view route, int status);

    mutable std::mutex lock;
    std::map<std::string, Family, std::less<>> families;             // guarded by lock
    std::deque<CounterEntry> counters;                               // guarded by lock; stable addresses
    std::map<std::string, CounterEntry*, std::less<>> counterIndex;  // guarded by lock
    std::map<std::string, MetricCounter*, std::less<>> requestIndex; // guarded by lock: "route status"
    std::deque<GaugeEntry> gauges;                                   // guarded by lock
    std::deque<RouteTimes> times;                                    // guarded by lock
    std::map<std::string, RouteTimes*, std::less<>> timesIndex;      // guarded by lock
};

} // namespace Gamed
