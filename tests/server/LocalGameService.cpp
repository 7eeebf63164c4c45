/*
 * Runs the game daemon, and by default its own redis-server, as child processes around one folder,
 * and gives tests the means to drive them. Redis comes up first because its port goes into the
 * daemon's arguments, which are kept so that every later daemon start reuses them. Tests then send
 * JSON requests over HTTP, query Redis directly, or run the real game headless against the
 * daemon's port. The processes can be stopped and started again mid-test while keeping their
 * ports.
 */
#include "server/LocalGameService.h"

#include "server/Redis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace GamedTest {

// Covers only the two server programs; PlayHeadless also needs BREV_GAME_PROGRAM, which is not
// looked for here.
bool LocalGameService::Available() {
    return std::filesystem::exists(BREV_REDIS_SERVER_PROGRAM) && std::filesystem::exists(BREV_GAMED_PROGRAM);
}

LocalGameService::LocalGameService(const std::string& configJson, std::vector<std::string> gamedLauncher,
                                   const std::string& redisSeeds)
    : launcher(std::move(gamedLauncher)) {
    // With seeds given no local server is started, so Redis() and RestartRedis(), which work on
    // this member, are for services built without seeds.
    if (redisSeeds.empty()) redis = TestSupport::StartRedis(BREV_REDIS_SERVER_PROGRAM, folder.Path());
    gamedArgs = {"--redis", redisSeeds.empty() ? "127.0.0.1:" + std::to_string(redis.Port) : redisSeeds, "--threads",
                 "8"};
    if (!configJson.empty()) {
        std::ofstream(folder.Path() / "gamed.json") << configJson;
        gamedArgs.insert(gamedArgs.end(), {"--config", (folder.Path() / "gamed.json").string()});
    }
    StartGamed();
}

void LocalGameService::StartGamed() {
    // The right side of the next assignment runs before the old value is replaced, so without this
    // the old handle would still be held while the new process starts.
    gamed = {};
    gamed = TestSupport::StartGamed(BREV_GAMED_PROGRAM, gamedPort, gamedArgs, folder.Path() / "gamed.log", Secret,
                                    launcher);
    // Passed back in on the next start, so a restarted daemon is asked to use the same port.
    gamedPort = gamed.Port;
}

void LocalGameService::KillGamed() { gamed.Process->Kill(); }

int LocalGameService::StopGamed() { return gamed.Process->Stop(std::chrono::seconds(20)); }

std::string LocalGameService::GamedLog() const { return TestSupport::ReadText(folder.Path() / "gamed.log"); }

void LocalGameService::RestartRedis(std::chrono::milliseconds down) {
    try {
        // SAVE writes the data to disk before exit, so the new server can load it from the same
        // folder.
        Redis({"SHUTDOWN", "SAVE"});
    } catch (const Gamed::RedisError&) {
        // The connection closes as Redis goes: that is the answer.
    }
    if (!redis.Process->Wait(std::chrono::seconds(20))) throw std::runtime_error("redis-server did not stop");
    std::this_thread::sleep_for(down);
    // The old port is reused because gamedArgs already holds it as text.
    redis = TestSupport::StartRedis(BREV_REDIS_SERVER_PROGRAM, folder.Path(), {}, redis.Port);
    // It accepts before it has loaded its data, and answers LOADING until then.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        try {
            Redis({"PING"});
            return;
        } catch (const Gamed::RedisError&) {
            if (std::chrono::steady_clock::now() >= deadline) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// Opens a fresh connection per call and flattens the reply: integer 3 becomes {"3"}, an empty
// array an empty vector, and array elements contribute only their Text.
std::vector<std::string> LocalGameService::Redis(const std::vector<std::string>& command) const {
    Gamed::RedisConnection connection("127.0.0.1", redis.Port, std::chrono::milliseconds(2000));
    std::vector<std::string_view> args(command.begin(), command.end());
    Gamed::RedisValue reply = connection.Command(args);
    std::vector<std::string> out;
    if (reply.Type == Gamed::RedisValue::Kind::Array) {
        for (const auto& element : reply.Elements) out.push_back(element.Text);
    } else if (reply.Type == Gamed::RedisValue::Kind::Integer) {
        out.push_back(std::to_string(reply.Integer));
    } else {
        out.push_back(reply.Text);
    }
    return out;
}

std::unique_ptr<TestSupport::HttpClient> LocalGameService::Client() const {
    return std::make_unique<TestSupport::HttpClient>(gamedPort);
}

Player SignIn(TestSupport::HttpClient& client, const std::string& deviceId, const std::string& name,
              const std::string& deviceSecret) {
    Reply reply = Call(client, "POST", "/v1/auth/device", "",
                       {{"deviceId", deviceId}, {"deviceSecret", deviceSecret}, {"name", name}});
    if (reply.Status != 200) throw std::runtime_error("sign-in failed: " + reply.Body.dump());
    // A missing or non-string field throws here, as the JSON value cannot convert.
    return Player{reply.Body["token"], reply.Body["playerId"]};
}

Reply Call(TestSupport::HttpClient& client, const std::string& method, const std::string& path,
           const std::string& token, const nlohmann::json& body) {
    auto response = client.Send(method, path, token, body.is_null() ? std::string() : body.dump());
    // Parsing without exceptions yields a discarded value for a non-JSON body, so callers can
    // still check the status.
    return Reply{response.Status, nlohmann::json::parse(response.Body, nullptr, false)};
}

// Returns the "end" value of the trace's last non-empty line, so {"end":{"a":1}} gives {"a":1}; a
// missing or empty trace, or another last line, gives null.
nlohmann::json PlayHeadless(const LocalGameService& service, const std::filesystem::path& folder,
                            const std::string& profile, const std::string& scenario) {
    const auto scenarioFile = folder / (profile + "-scenario.json");
    const auto traceFile = folder / (profile + "-trace.jsonl");
    std::ofstream(scenarioFile) << scenario;
    // The shell splits this line: paths are quoted but must hold no single quote, and profile must
    // be one plain word.
    const std::string command = std::string(BREV_GAME_PROGRAM) + " --headless --scenario '" + scenarioFile.string() +
                                "' --data-dir '" + (folder / profile).string() + "' --profile " + profile +
                                " --game-service http://127.0.0.1:" + std::to_string(service.Port()) + " --trace '" +
                                traceFile.string() + "' 2>/dev/null";
    // A failed run is recorded without stopping, so the trace is still read.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream trace(traceFile);
    std::string line, last;
    while (std::getline(trace, line))
        if (!line.empty()) last = line;
    nlohmann::json end = nlohmann::json::parse(last, nullptr, false);
    return end.is_object() && end.contains("end") ? end["end"] : nlohmann::json();
}

} // namespace GamedTest
