// What an operator watches: the access log, /metrics, /healthz and /readyz, each while players play.
#include "server/LocalGameService.h"
#include "server/ServerConfig.h"
#include "server/ServiceMetrics.h"
#include "support/HttpClient.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using GamedTest::Call;
using GamedTest::LocalGameService;
using GamedTest::Player;
using GamedTest::SignIn;
using nlohmann::json;

// Ends in a slash so that tests append the endpoint, such as "top". The literals join at compile
// time, so the macro must be a string literal.
constexpr const char* Board = "/v1/leaderboards/" BREVANTOLMIRADE_LEADERBOARD_ID "/";

// A line that does not parse fails the test but still counts as a line. A missing file gives an
// empty list, which the polling loops below rely on until the gamed has created it. Polls can read
// while the gamed writes, so a half-written line would fail too.
std::vector<json> LogLines(const std::filesystem::path& file) {
    std::vector<json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(json::parse(line, nullptr, false));
        EXPECT_FALSE(lines.back().is_discarded()) << line;
    }
    return lines;
}

// The operator's address, read from the gamed's log.
int MetricsPort(const LocalGameService& service) {
    // With port 0 configured the system picks the port, so the log is the place to learn it. 21 is
    // the length of the searched text, and stoi stops at the first character after the digits. 0
    // means the line was not found.
    std::string log = service.GamedLog();
    std::size_t at = log.find("metrics on 127.0.0.1:");
    return at == std::string::npos ? 0 : std::stoi(log.substr(at + 21));
}

TEST(ServiceMetrics, RendersCountersGaugesAndCumulativeHistograms) {
    Gamed::ServiceMetrics metrics;
    auto& calls = metrics.Counter("gamed_redis_calls_total", "Calls sent.", {{"node", "10.0.0.1:6379"}});
    // The same name and labels must give the same counter, compared by address, so that additions
    // through either reference add up in one series.
    EXPECT_EQ(&calls, &metrics.Counter("gamed_redis_calls_total", "Calls sent.", {{"node", "10.0.0.1:6379"}}));
    calls += 3;
    metrics.Gauge("gamed_open_connections", "Open.", {}, [] { return 7.0; });
    Gamed::HttpRequest request;
    Gamed::HttpResponse response;
    response.Route = "/v1/saves/{name}";
    response.Status = 409;
    // The two latencies fall in different buckets: 0.5 ms is within 0.001 s, 20 ms only within
    // 0.025 s. Buckets are cumulative, so the counts go 1, 1, 2, and the sum is 0.0005 + 0.02 =
    // 0.0205.
    for (auto latency : {std::chrono::microseconds(500), std::chrono::microseconds(20'000)})
        metrics.Answered({&request, response, "127.0.0.1", 10, latency, 0});
    // A quote inside a label value would end it early, so it must come out with a backslash before
    // it.
    response.Route = "we\"ird";
    // An answer without a request is still counted under its route and status. Its 9 s lie above
    // the 5 s bucket, so that one stays 0 and +Inf has 1.
    metrics.Answered({nullptr, response, "127.0.0.1", 10, std::chrono::seconds(9), 0});

    std::string text = metrics.Render();
    // The newline at the end of each expected line makes the value match whole: a count of 1 does
    // not match 10.
    for (const char* line :
         {"# TYPE gamed_redis_calls_total counter\n", "gamed_redis_calls_total{node=\"10.0.0.1:6379\"} 3\n",
          "# TYPE gamed_open_connections gauge\n", "gamed_open_connections 7\n",
          "gamed_requests_total{route=\"/v1/saves/{name}\",status=\"409\"} 2\n",
          "gamed_requests_total{route=\"we\\\"ird\",status=\"409\"} 1\n",
          "# TYPE gamed_request_duration_seconds histogram\n",
          "gamed_request_duration_seconds_bucket{route=\"/v1/saves/{name}\",le=\"0.001\"} 1\n",
          "gamed_request_duration_seconds_bucket{route=\"/v1/saves/{name}\",le=\"0.01\"} 1\n",
          "gamed_request_duration_seconds_bucket{route=\"/v1/saves/{name}\",le=\"0.025\"} 2\n",
          "gamed_request_duration_seconds_bucket{route=\"/v1/saves/{name}\",le=\"+Inf\"} 2\n",
          "gamed_request_duration_seconds_sum{route=\"/v1/saves/{name}\"} 0.0205\n",
          "gamed_request_duration_seconds_count{route=\"/v1/saves/{name}\"} 2\n",
          "gamed_request_duration_seconds_bucket{route=\"we\\\"ird\",le=\"5\"} 0\n",
          "gamed_request_duration_seconds_bucket{route=\"we\\\"ird\",le=\"+Inf\"} 1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// Every error is logged and successes are sampled; each line names its request as its answer does.
TEST(OperatorSignals, AccessLogHasALineForEveryErrorAndASampleOfSuccesses) {
    REQUIRE_SERVICE();
    TestSupport::TempFolder folder;
    auto file = folder.Path() / "access.log";
    LocalGameService service(R"({"accessLog": ")" + file.string() + R"(", "accessLogSuccessPercent": 50})");
    auto client = service.Client();
    Player ann = SignIn(*client, "device-ann", "Ann");
    // With the sign-in these make ten successes. At 50 percent exactly 5 must be logged, so the
    // test counts on sampling that is regular, not random.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Call(*client, "GET", std::string(Board) + "around-me", ann.Token).Status, 200);
    auto refused = client->Send("GET", std::string(Board) + "top", "forged");
    EXPECT_EQ(refused.Status, 401);
    EXPECT_EQ(client->Send("GET", "/v1/nothing/here", ann.Token).Status, 404);

    std::vector<json> lines;
    // A line may reach the file after its answer reaches the client, so this polls for up to 50 x
    // 20 ms = 1 s.
    for (int wait = 0; wait < 50 && lines.size() < 7; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = LogLines(file);
    }
    ASSERT_EQ(lines.size(), 7u) << "5 of the 10 successes and both errors";
    int successes = 0;
    for (const json& line : lines) successes += line["status"].get<int>() < 400;
    EXPECT_EQ(successes, 5);
    // The errors were sent after all ten successes, so they follow the 5 sampled lines, at index 5
    // and 6.
    const json& error = lines[5];
    EXPECT_EQ(error["status"], 401);
    EXPECT_EQ(error["id"], refused.Header("X-Request-Id"));
    EXPECT_EQ(error["client"], "127.0.0.1");
    EXPECT_EQ(error["method"], "GET");
    // The route is logged as its pattern, with the board in a field of its own.
    EXPECT_EQ(error["route"], "/v1/leaderboards/{board}/top");
    EXPECT_EQ(error["board"], BREVANTOLMIRADE_LEADERBOARD_ID);
    EXPECT_GT(error["bytes"].get<int>(), 0);
    EXPECT_GE(error["latencyMs"].get<double>(), 0);
    EXPECT_EQ(error["time"].get<std::string>().size(), 24u) << error["time"];
    // A path that matches no route shares one name, so made-up paths do not each add a route.
    EXPECT_EQ(lines[6]["route"], "other");
    EXPECT_EQ(lines[6]["status"], 404);

    // Rotated away and SIGHUP: the next lines go to a new file of the same name, and the service goes on.
    std::filesystem::rename(file, folder.Path() / "access.log.1");
    ASSERT_EQ(kill(service.GamedPid(), SIGHUP), 0);
    // kill returns before the gamed has acted on the signal. A request sent too early could still
    // be logged in the old file, so this waits until the log mentions it.
    for (int wait = 0; wait < 100 && service.GamedLog().find("SIGHUP") == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // An error is used because a success might be left out by the sampling.
    EXPECT_EQ(client->Send("GET", "/v1/nothing/again", ann.Token).Status, 404);
    for (int wait = 0; wait < 50 && LogLines(file).empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(LogLines(file).size(), 1u);
    EXPECT_EQ(LogLines(folder.Path() / "access.log.1").size(), 7u);

    // A SIGHUP whose file cannot be opened (its folder moved away) is a warning; the lines go on in the old file.
    TestSupport::TempFolder moved;
    // Only the unique name is wanted: the folder itself goes so that the rename can take its
    // place.
    std::filesystem::remove(moved.Path());
    // The gamed's open file moves along with its folder, while the path it was configured with no
    // longer exists.
    std::filesystem::rename(folder.Path(), moved.Path());
    ASSERT_EQ(kill(service.GamedPid(), SIGHUP), 0);
    for (int wait = 0; wait < 100 && service.GamedLog().find("stays where it was") == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(service.GamedLog().find("stays where it was"), std::string::npos) << service.GamedLog();
    EXPECT_EQ(client->Send("GET", "/v1/nothing/at/all", ann.Token).Status, 404);
    for (int wait = 0; wait < 50 && LogLines(moved.Path() / "access.log").size() < 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One line from after the rotation and the one just sent.
    EXPECT_EQ(LogLines(moved.Path() / "access.log").size(), 2u);
    std::filesystem::rename(moved.Path(), folder.Path());
}

TEST(OperatorSignals, MetricsAndHealthOnTheOperatorsAddressFollowRedis) {
    REQUIRE_SERVICE();
    LocalGameService service(R"({"metricsListen": "127.0.0.1:0"})");
    int port = MetricsPort(service);
    ASSERT_GT(port, 0) << service.GamedLog();
    TestSupport::HttpClient operatorClient(port);
    auto client = service.Client();
    Player ann = SignIn(*client, "device-ann", "Ann");
    EXPECT_EQ(Call(*client, "GET", std::string(Board) + "around-me", ann.Token).Status, 200);

    auto metrics = operatorClient.Send("GET", "/metrics");
    EXPECT_EQ(metrics.Status, 200);
    EXPECT_EQ(metrics.Header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    // The counts of 1 come from the sign-in and the single page read above. Names that end in a
    // space are matched without their value, which varies from run to run.
    for (const char* line :
         {"gamed_requests_total{route=\"/v1/auth/device\",status=\"200\"} 1\n",
          "gamed_requests_total{route=\"/v1/leaderboards/{board}/around-me\",status=\"200\"} 1\n",
          "gamed_request_duration_seconds_count{route=\"/v1/auth/device\"} 1\n", "gamed_open_connections ",
          "gamed_answer_bytes_held ", "gamed_body_bytes_held ", "gamed_answer_bytes_limit 268435456\n"})
        EXPECT_NE(metrics.Body.find(line), std::string::npos) << line << "\n" << metrics.Body;
    EXPECT_EQ(operatorClient.Send("GET", "/healthz").Status, 200);
    EXPECT_EQ(operatorClient.Send("GET", "/readyz").Status, 200);
    EXPECT_EQ(operatorClient.Send("GET", "/v1/service").Status, 404) << "the API is not on the operator's address";

    // Redis away: not ready (once the last answer has aged), though still serving; back: ready again.
    std::thread outage([&] { service.RestartRedis(std::chrono::milliseconds(2500)); });
    // 1.2 s is long enough for the last good answer from Redis to age, and well short of the 2.5 s
    // it stays down, so the checks below fall inside the outage.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    auto notReady = operatorClient.Send("GET", "/readyz");
    EXPECT_EQ(notReady.Status, 503);
    EXPECT_NE(notReady.Body.find("\"ready\":false"), std::string::npos) << notReady.Body;
    EXPECT_EQ(Call(*client, "GET", std::string(Board) + "around-me", ann.Token).Status, 503);
    // Health speaks for the gamed's own process, so it stays 200 while readiness is 503.
    EXPECT_EQ(operatorClient.Send("GET", "/healthz").Status, 200);
    outage.join();
    int ready = 0;
    // Redis answers once the join returns, but readiness may lag behind it, so up to 40 x 100 ms =
    // 4 s are allowed.
    for (int wait = 0; wait < 40 && ready != 200; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ready = operatorClient.Send("GET", "/readyz").Status;
    }
    EXPECT_EQ(ready, 200);
    EXPECT_EQ(Call(*client, "GET", std::string(Board) + "around-me", ann.Token).Status, 200);

    // The Redis node's own counts: every call sent (the sign-in's steps among them), the one that failed
    // while it was away, and nothing left queued.
    std::string text = operatorClient.Send("GET", "/metrics").Body;
    const std::string node = "{node=\"127.0.0.1:" + std::to_string(service.RedisPort()) + "\"} ";
    // Reads the number after this node's series. A missing series gives -1, which also fails each
    // comparison below.
    auto value = [&](const std::string& name) {
        std::size_t at = text.find(name + node);
        EXPECT_NE(at, std::string::npos) << name << node << "\n" << text;
        return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size() + node.size()));
    };
    // Lower bounds, because the number of calls depends on timing.
    EXPECT_GE(value("gamed_redis_calls_total"), 4);
    EXPECT_GE(value("gamed_redis_errors_total"), 1);
    EXPECT_GE(value("gamed_redis_retries_total"), 0);
    EXPECT_EQ(value("gamed_redis_queued_calls"), 0);

    // Redis hung: its readiness check waits on it, but no probe does (each answers within 400 ms).
    ASSERT_EQ(kill(service.RedisPid(), SIGSTOP), 0);
    // Resumes Redis on every way out of the test. It is destroyed before `service`, which matters
    // because a stopped process does not act on SIGTERM until it is continued.
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{service.RedisPid()};
    TestSupport::HttpClient prober(port);
    prober.SetReadTimeout(std::chrono::milliseconds(400));
    // Ten pauses of 150 ms spread the probes over at least 1.5 s, so they meet Redis both just
    // after it hangs and once its last answer has aged.
    for (int probe = 0; probe < 10; ++probe) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(prober.Send("GET", "/healthz").Status, 200) << "probe " << probe;
        int readiness = prober.Send("GET", "/readyz").Status;
        // Either status will do, as the moment readiness turns is not fixed; what counts is an
        // answer before the read timeout.
        EXPECT_TRUE(readiness == 200 || readiness == 503) << readiness;
    }
}

} // namespace
