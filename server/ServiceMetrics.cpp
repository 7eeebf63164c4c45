/*
 * Keeps the service's counters, gauges and request time histograms and renders them as Prometheus
 * text. Registration and lookup go through maps guarded by one mutex, while the counts are atomics
 * raised outside it. Entries live in deques that only grow at the end, so the pointers in the
 * index maps and the references handed out stay valid. Answered feeds the per-route series, and
 * Render later walks the families and prints the series of each.
 */
#include "server/ServiceMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Gamed {

namespace {

constexpr std::string_view Requests = "gamed_requests_total";
constexpr std::string_view Durations = "gamed_request_duration_seconds";

// Backslash, double quote and newline are the characters the text format requires to be escaped in
// a label value.
std::string Escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '"') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string RenderLabels(const ServiceMetrics::Labels& labels) {
    if (labels.empty()) return {};
    std::string out = "{";
    for (const auto& [name, value] : labels) {
        if (out.size() > 1) out += ',';
        out += name + "=\"" + Escape(value) + "\"";
    }
    return out + "}";
}

std::string Number(double value) {
    if (std::isnan(value)) return "NaN";
    char text[32];
    std::snprintf(text, sizeof(text), "%.10g", value);
    return text;
}

} // namespace

ServiceMetrics::ServiceMetrics() {
    Declare(Requests, "Requests answered, by route (ids left out) and status.", "counter");
    Declare(Durations, "From a request's arrival in full to its answer being queued, by route.", "histogram");
}

void ServiceMetrics::Declare(std::string_view name, std::string_view help, std::string_view type) {
    // The first declaration of a name stays, so the empty help text RequestsFor passes does not
    // replace the one set in the constructor. Callers hold the lock, except the constructor, when
    // no other thread has the object yet.
    families.try_emplace(std::string(name), Family{std::string(help), std::string(type)});
}

MetricCounter& ServiceMetrics::Counter(std::string_view name, std::string_view help, const Labels& labels) {
    std::string labelText = RenderLabels(labels);
    // The rendered labels are part of the key, so the same labels in another order make a separate
    // series.
    std::string key = std::string(name) + labelText;
    std::lock_guard guard(lock);
    if (auto it = counterIndex.find(key); it != counterIndex.end()) return it->second->Value;
    Declare(name, help, "counter");
    CounterEntry& entry = counters.emplace_back();
    entry.Name = name;
    entry.Labels = std::move(labelText);
    counterIndex.emplace(std::move(key), &entry);
    return entry.Value;
}

void ServiceMetrics::Gauge(std::string_view name, std::string_view help, const Labels& labels,
                           std::function<double()> read) {
    std::lock_guard guard(lock);
    Declare(name, help, "gauge");
    gauges.push_back({std::string(name), RenderLabels(labels), std::move(read)});
}

MetricCounter& ServiceMetrics::RequestsFor(std::string_view route, int status) {
    char key[160];
    int length = std::snprintf(key, sizeof(key), "%.*s %d", static_cast<int>(route.size()), route.data(), status);
    // snprintf returns the length it wanted to write, which may exceed the buffer; the clamp keeps
    // the view inside it.
    std::string_view text(key, static_cast<std::size_t>(std::clamp<int>(length, 0, sizeof(key) - 1)));
    {
        std::lock_guard guard(lock);
        if (auto it = requestIndex.find(text); it != requestIndex.end()) return *it->second;
    }
    // The lock is released first because Counter takes the same non-recursive mutex. Two threads
    // may both miss and get here, but Counter gives them the same counter and the second emplace
    // changes nothing.
    MetricCounter& counter = Counter(Requests, {}, {{"route", std::string(route)}, {"status", std::to_string(status)}});
    std::lock_guard guard(lock);
    requestIndex.emplace(std::string(text), &counter);
    return counter;
}

ServiceMetrics::RouteTimes& ServiceMetrics::TimesFor(std::string_view route) {
    std::lock_guard guard(lock);
    if (auto it = timesIndex.find(route); it != timesIndex.end()) return *it->second;
    RouteTimes& entry = times.emplace_back();
    entry.Route = route;
    timesIndex.emplace(std::string(route), &entry);
    return entry;
}

void ServiceMetrics::Answered(const HttpAnswer& answer) {
    std::string_view route = answer.Response.Route.empty() ? std::string_view("other") : answer.Response.Route;
    RequestsFor(route, answer.Response.Status).fetch_add(1, std::memory_order_relaxed);
    RouteTimes& entry = TimesFor(route);
    double seconds = std::chrono::duration<double>(answer.Latency).count();
    // Finds the first bound not below the time: 3 ms passes 0.001 and 0.0025 and lands in bucket
    // 2, bound 0.005, while 7 s passes all twelve and lands in the last. Only that one bucket is
    // raised; Render does the adding up.
    std::size_t bucket = 0;
    while (bucket < Buckets.size() && seconds > Buckets[bucket]) ++bucket;
    entry.Counts[bucket].fetch_add(1, std::memory_order_relaxed);
    entry.Count.fetch_add(1, std::memory_order_relaxed);
    entry.SumMicros.fetch_add(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(answer.Latency).count()),
        std::memory_order_relaxed);
}

std::string ServiceMetrics::Render() const {
    // Held while gauges are read too, so a gauge's read function must not call back into this
    // object, or it would deadlock.
    std::lock_guard guard(lock);
    std::string out;
    for (const auto& [name, family] : families) {
        out += "# HELP " + name + " " + family.Help + "\n# TYPE " + name + " " + family.Type + "\n";
        // Going through all entries for each family keeps its samples together under their HELP
        // and TYPE lines, whatever order they were registered in.
        for (const CounterEntry& entry : counters)
            if (entry.Name == name) out += name + entry.Labels + " " + std::to_string(entry.Value.load()) + "\n";
        for (const GaugeEntry& entry : gauges)
            if (entry.Name == name) out += name + entry.Labels + " " + Number(entry.Read()) + "\n";
        if (name != Durations) continue;
        for (const RouteTimes& entry : times) {
            std::string route = "route=\"" + Escape(entry.Route) + "\"";
            // Prometheus buckets are cumulative: stored counts of 2, 1, 0 are printed as 2, 3, 3,
            // and the extra round past the last bound prints the total as +Inf.
            std::uint64_t below = 0;
            for (std::size_t i = 0; i <= Buckets.size(); ++i) {
                below += entry.Counts[i].load();
                std::string bound = i < Buckets.size() ? Number(Buckets[i]) : "+Inf";
                out += name + "_bucket{" + route + ",le=\"" + bound + "\"} " + std::to_string(below) + "\n";
            }
            out += name + "_sum{" + route + "} " + Number(static_cast<double>(entry.SumMicros.load()) / 1e6) + "\n";
            out += name + "_count{" + route + "} " + std::to_string(entry.Count.load()) + "\n";
        }
    }
    return out;
}

} // namespace Gamed
