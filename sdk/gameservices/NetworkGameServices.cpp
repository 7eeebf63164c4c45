#include "sdk/gameservices/NetworkGameServices.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "sdk/gameservices/Base64.h"
#include "sdk/gameservices/GameServiceRules.h"
#include "sdk/gameservices/HttpClient.h"
#include "sdk/gameservices/NetworkClientState.h"

namespace Sdk::GameServices {

namespace {

using nlohmann::json;
using SystemClock = std::chrono::system_clock;
using Rules = GameServiceRules;

// A session this close to its end is renewed before use.
constexpr auto SessionMargin = std::chrono::seconds(60);

std::string PercentEncoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

// How a request ended, in the SDK's terms; 409 is left to the caller.
RequestStatus StatusOf(int status) {
    if (status == 200) return RequestStatus::Success;
    if (status == 0 || status == 502 || status == 503 || status == 504) return RequestStatus::NetworkError;
    if (status == 400 || status == 413) return RequestStatus::BadInputError;
    if (status == 401 || status == 403) return RequestStatus::AuthenticationError;
    if (status == 404) return RequestStatus::NotFound;
    if (status == 429) return RequestStatus::TimeoutError;
    return RequestStatus::InternalError;
}

SavedGameMetadata DescribeSave(const std::string& filename, const json& body, bool open) {
    SavedGameMetadata metadata;
    metadata.Filename = filename;
    metadata.TotalTimePlayed = std::chrono::milliseconds(body.at("playedTimeMs").get<std::int64_t>());
    metadata.LastModifiedTimestamp = Rules::FromMs(body.at("modifiedAt").get<std::int64_t>());
    metadata.Description = body.value("description", std::string());
    metadata.Version = body.at("version").get<std::int64_t>();
    metadata.IsOpen = open;
    return metadata;
}

} // namespace

// Everything that touches the network or the state file, on one thread of its own. Answers go back
// through `finished`, which the frame thread drains in Pump.
class NetworkGameServices::Worker {
public:
    Worker(std::string serviceUrl, const std::filesystem::path& dataFolder, std::string profileName,
           NetworkOptions options)
        : options(options), http(serviceUrl, options.RequestTimeout),
          state(NetworkClientState::FileFor(dataFolder, profileName), serviceUrl), profileName(std::move(profileName)),
          jitter(std::random_device{}()) {
        pendingCount = state.Pending().size();
        thread = std::thread([this] { Run(); });
    }

    ~Worker() {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Runs `job` on the worker; it returns the completion to deliver on the frame thread.
    void Post(std::function<std::function<void()>(Worker&)> job) {
        {
            std::lock_guard guard(lock);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }

    std::vector<std::function<void()>> TakeFinished() {
        std::lock_guard guard(lock);
        return std::exchange(finished, {});
    }

    bool WaitIdle(std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock);
        return idle.wait_for(guard, timeout, [this] { return jobs.empty() && !busy; });
    }

    std::size_t PendingCount() const { return pendingCount.load(); }

    // --- worker thread only below ---

    struct Session {
        std::string Token;
        std::string PlayerId;
        SystemClock::time_point RenewAt{};
    };

    // A device sign-in; true when the service issued a session.
    bool SignInDevice() {
        json body = {{"deviceId", state.DeviceId()}, {"deviceSecret", state.DeviceSecret()}, {"name", profileName}};
        HttpClient::Response response = http.Send("POST", "/v1/auth/device", "", body.dump());
        lastSignInStatus = response.Status;
        if (response.Status != 200) return false;
        json answer = json::parse(response.Body, nullptr, false);
        if (!answer.is_object() || !answer.contains("token") || !answer.contains("playerId")) return false;
        const auto lifetime = std::chrono::seconds(answer.value("expiresIn", std::int64_t{0}));
        session = Session{answer["token"].get<std::string>(), answer["playerId"].get<std::string>(),
                          SystemClock::now() + lifetime - SessionMargin};
        return true;
    }

    bool EnsureSession() {
        if (session && SystemClock::now() < session->RenewAt) return true;
        session.reset();
        return SignInDevice();
    }

    // A request in the player's session; an expired or refused token gets one fresh sign-in.
    HttpClient::Response Call(std::string_view method, const std::string& path, const std::string& body) {
        if (!EnsureSession()) return {lastSignInStatus, {}};
        HttpClient::Response response = http.Send(method, path, session->Token, body);
        if (response.Status != 401) return response;
        session.reset();
        if (!SignInDevice()) return {lastSignInStatus, {}};
        return http.Send(method, path, session->Token, body);
    }

    std::optional<Session> CurrentSession() const { return session; }

    enum class Delivery { Accepted, Refused, Later };

    Delivery Deliver(const NetworkClientState::PendingScore& score) {
        json body = {{"value", score.Value}, {"submissionId", score.SubmissionId}};
        HttpClient::Response response =
            Call("POST", "/v1/leaderboards/" + PercentEncoded(score.LeaderboardId) + "/scores", body.dump());
        if (response.Status == 200) return Delivery::Accepted;
        if (response.Status == 0 || response.Status == 429 || response.Status >= 500) return Delivery::Later;
        return Delivery::Refused;
    }

    // Queues the score on disk first, so that a crash or a lost answer still delivers it later.
    Delivery Report(const std::string& leaderboardId, std::int64_t value) {
        auto& pending = state.Pending();
        pending.push_back({leaderboardId, value, NetworkClientState::RandomHex(16), 0, 0});
        while (pending.size() > MaxPendingScores) {
            pending.erase(pending.begin());
            Notice("Game service: the oldest queued score was dropped");
        }
        SaveState();
        const auto score = pending.back();
        const Delivery delivery = Deliver(score);
        Settle(score.SubmissionId, delivery);
        return delivery;
    }

    std::map<std::string, std::pair<std::int64_t, std::vector<std::uint8_t>>> saveCache; // name -> version, bytes

private:
    void Run() {
        // A write to a socket the service closed must fail with EPIPE here, not end the game.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        std::unique_lock guard(lock);
        while (!stopping) {
            if (!jobs.empty()) {
                auto job = std::move(jobs.front());
                jobs.pop_front();
                busy = true;
                guard.unlock();
                std::function<void()> completion;
                try {
                    completion = job(*this);
                } catch (const std::exception& error) {
                    completion = [message = std::string("Game service request failed: ") + error.what()] {
                        Engine::Log::Exception(message);
                    };
                }
                guard.lock();
                if (completion) finished.push_back(std::move(completion));
                busy = false;
                idle.notify_all();
                continue;
            }
            const auto due = NextRetry();
            if (due && *due <= SystemClock::now()) {
                busy = true;
                guard.unlock();
                RetryDue();
                guard.lock();
                busy = false;
                idle.notify_all();
                continue;
            }
            if (due) wake.wait_until(guard, *due);
            else wake.wait(guard);
        }
    }

    std::optional<SystemClock::time_point> NextRetry() const {
        std::optional<std::int64_t> earliest;
        for (const auto& score : state.Pending())
            if (!earliest || score.NextAttemptMs < *earliest) earliest = score.NextAttemptMs;
        if (!earliest) return std::nullopt;
        return Rules::FromMs(*earliest);
    }

    void RetryDue() {
        const std::int64_t now = Rules::NowMs();
        std::vector<NetworkClientState::PendingScore> due;
        for (const auto& score : state.Pending())
            if (score.NextAttemptMs <= now) due.push_back(score);
        for (const auto& score : due) {
            const Delivery delivery = Deliver(score);
            Settle(score.SubmissionId, delivery);
            if (delivery == Delivery::Later) break; // the service is unreachable; the rest wait their turn
        }
    }

    void Settle(const std::string& submissionId, Delivery delivery) {
        auto& pending = state.Pending();
        auto entry = std::find_if(pending.begin(), pending.end(),
                                  [&](const auto& score) { return score.SubmissionId == submissionId; });
        if (entry == pending.end()) return;
        if (delivery == Delivery::Later) {
            ++entry->Attempts;
            entry->NextAttemptMs = Rules::NowMs() + RetryDelay(entry->Attempts).count();
        } else {
            if (delivery == Delivery::Refused)
                Notice("Game service refused a score of " + std::to_string(entry->Value));
            pending.erase(entry);
        }
        SaveState();
    }

    std::chrono::milliseconds RetryDelay(int attempts) {
        const auto first = options.FirstRetryDelay.count();
        const auto most = options.LongestRetryDelay.count();
        const int doublings = std::min(attempts - 1, 30);
        const auto plain = std::min<long long>(most, first << std::max(doublings, 0));
        std::uniform_real_distribution<double> spread(0.5, 1.0);
        return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(plain) * spread(jitter)));
    }

    void SaveState() {
        pendingCount = state.Pending().size();
        try {
            state.Save();
        } catch (const std::exception& error) {
            Notice(std::string("Game service: queued scores not saved: ") + error.what());
        }
    }

    // A warning for the frame thread's log.
    void Notice(std::string text) {
        std::lock_guard guard(lock);
        finished.push_back([text = std::move(text)] { Engine::Log::Warning(text); });
    }

    NetworkOptions options;
    HttpClient http;
    NetworkClientState state;
    std::string profileName;
    std::optional<Session> session;
    int lastSignInStatus = 0;
    std::mt19937_64 jitter;

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<std::function<void()>(Worker&)>> jobs;
    std::vector<std::function<void()>> finished;
    std::atomic<std::size_t> pendingCount{0};
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

NetworkGameServices::NetworkGameServices(std::string serviceUrl, const std::filesystem::path& dataFolder,
                                         std::string profileName, NetworkOptions options) {
    Rules::RequireDisplayName(profileName, "Profile name");
    profile.DisplayName = profileName;
    std::filesystem::create_directories(dataFolder);
    worker = std::make_unique<Worker>(std::move(serviceUrl), dataFolder, std::move(profileName), options);
}

NetworkGameServices::~NetworkGameServices() = default;

void NetworkGameServices::Initialize(const ClientConfiguration& newConfiguration) { configuration = newConfiguration; }

void NetworkGameServices::Answer(std::function<void()> completion) {
    completions.Post(std::move(completion), faults.DelayFrames);
}

std::size_t NetworkGameServices::Pump() {
    for (auto& completion : worker->TakeFinished()) completions.Post(std::move(completion), faults.DelayFrames);
    return completions.Pump();
}

bool NetworkGameServices::WaitIdle(std::chrono::milliseconds timeout) { return worker->WaitIdle(timeout); }

void NetworkGameServices::SeedScores(const std::string&, std::span<const SeededScore>) {
    throw std::logic_error("The network game service's board is shared: it takes no made-up players");
}

std::size_t NetworkGameServices::PendingScores() const { return worker->PendingCount(); }

void NetworkGameServices::SignIn(bool outcome, bool silent, SignInCallback callback) {
    if (!outcome) {
        Answer([this, callback = std::move(callback)] {
            signedIn = false;
            if (callback) callback(false);
        });
        return;
    }
    worker->Post([this, silent, callback = std::move(callback)](Worker& w) mutable -> std::function<void()> {
        const bool ok = silent ? w.EnsureSession() : w.SignInDevice();
        const std::string playerId = ok ? w.CurrentSession()->PlayerId : std::string();
        return [this, ok, playerId, callback = std::move(callback)] {
            signedIn = ok;
            if (ok) profile.Id = playerId;
            if (callback) callback(ok);
        };
    });
}

void NetworkGameServices::Authenticate(SignInCallback callback) {
    SignIn(FaultPlan::Take(faults.SignInOutcomes), false, std::move(callback));
}

void NetworkGameServices::AuthenticateSilently(SignInCallback callback) {
    SignIn(FaultPlan::Take(faults.SilentSignInOutcomes), true, std::move(callback));
}

std::optional<PlayerProfile> NetworkGameServices::LocalPlayer() const {
    if (!signedIn) return std::nullopt;
    return profile;
}

void NetworkGameServices::ReportScore(std::int64_t value, const std::string& leaderboardId, ReportCallback callback) {
    if (!signedIn || !Rules::ValidLeaderboardId(leaderboardId)) {
        Answer([callback = std::move(callback)] {
            if (callback) callback(false);
        });
        return;
    }
    worker->Post([value, leaderboardId, callback = std::move(callback)](Worker& w) mutable -> std::function<void()> {
        const bool accepted = w.Report(leaderboardId, value) == Worker::Delivery::Accepted;
        return [accepted, callback = std::move(callback)] {
            if (callback) callback(accepted);
        };
    });
}

void NetworkGameServices::LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                                     LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                                     ScoresCallback callback) {
    ScorePage page;
    page.LeaderboardId = leaderboardId;
    page.Status = Rules::ScoresRequest(signedIn, leaderboardId, rowCount, collection, timeSpan);
    if (page.Status != RequestStatus::Success) {
        Answer([page = std::move(page), callback = std::move(callback)] {
            if (callback) callback(page);
        });
        return;
    }
    const std::string playerName = profile.DisplayName;
    worker->Post([=, callback = std::move(callback)](Worker& w) mutable -> std::function<void()> {
        const std::string path = "/v1/leaderboards/" + PercentEncoded(leaderboardId) +
                                 (start == LeaderboardStart::PlayerCentered ? "/around-me" : "/top") +
                                 "?rows=" + std::to_string(rowCount);
        HttpClient::Response response = w.Call("GET", path, "");
        ScorePage result;
        result.LeaderboardId = leaderboardId;
        result.Status = StatusOf(response.Status);
        json body = json::parse(response.Body, nullptr, false);
        if (result.Status == RequestStatus::Success) {
            try {
                result.ApproximateCount = body.at("count").get<std::uint64_t>();
                for (const auto& row : body.at("entries")) {
                    Score score;
                    score.PlayerId = row.at("playerId").get<std::string>();
                    score.PlayerName = row.at("name").get<std::string>();
                    score.LeaderboardId = leaderboardId;
                    score.Rank = static_cast<std::int32_t>(
                        std::min<std::int64_t>(row.at("rank").get<std::int64_t>(), INT32_MAX));
                    score.Value = row.at("value").get<std::int64_t>();
                    score.FormattedValue = std::to_string(score.Value);
                    result.Scores.push_back(std::move(score));
                }
                if (const auto& own = body.at("player"); own.is_object()) {
                    Score score;
                    score.PlayerId = w.CurrentSession() ? w.CurrentSession()->PlayerId : std::string();
                    score.PlayerName = playerName;
                    score.LeaderboardId = leaderboardId;
                    score.Rank = static_cast<std::int32_t>(
                        std::min<std::int64_t>(own.at("rank").get<std::int64_t>(), INT32_MAX));
                    score.Value = own.at("value").get<std::int64_t>();
                    score.FormattedValue = std::to_string(score.Value);
                    result.PlayerScore = std::move(score);
                }
            } catch (const json::exception&) {
                result = ScorePage{RequestStatus::InternalError, leaderboardId, {}, std::nullopt, 0};
            }
        }
        return [result = std::move(result), callback = std::move(callback)] {
            if (callback) callback(result);
        };
    });
}

void NetworkGameServices::ShowLeaderboardUI(const std::optional<std::string>& leaderboardId) {
    leaderboardScreen.Show(signedIn, leaderboardId);
}

void NetworkGameServices::SetLeaderboardScreenPresenter(ScreenPresenter presenter) {
    leaderboardScreen.SetPresenter(std::move(presenter));
}

void NetworkGameServices::OpenWithAutomaticConflictResolution(const std::string& filename, DataSource,
                                                              ConflictResolutionStrategy strategy,
                                                              OpenCallback callback) {
    // The service settles copies by the longest played time only.
    const RequestStatus status = strategy != ConflictResolutionStrategy::UseLongestPlaytime
                                     ? RequestStatus::Unsupported
                                     : Rules::OpenRequest(configuration, signedIn, filename, faults);
    if (status != RequestStatus::Success) {
        SavedGameMetadata metadata;
        metadata.Filename = filename;
        Answer([status, metadata, callback = std::move(callback)] {
            if (callback) callback(status, metadata);
        });
        return;
    }
    worker->Post([filename, callback = std::move(callback)](Worker& w) mutable -> std::function<void()> {
        HttpClient::Response response = w.Call("GET", "/v1/saves/" + filename, "");
        RequestStatus result = StatusOf(response.Status);
        SavedGameMetadata metadata;
        metadata.Filename = filename;
        if (response.Status == 404) {
            // Nothing stored yet: an empty game that the first commit creates.
            result = RequestStatus::Success;
            metadata.IsOpen = true;
            metadata.LastModifiedTimestamp = SystemClock::now();
            w.saveCache[filename] = {0, {}};
        } else if (result == RequestStatus::Success) {
            json body = json::parse(response.Body, nullptr, false);
            auto data = body.is_object() && body.contains("data") && body["data"].is_string()
                            ? Base64::Decode(body["data"].get<std::string>())
                            : std::nullopt;
            try {
                if (!data) throw std::runtime_error("no data");
                metadata = DescribeSave(filename, body, true);
                w.saveCache[filename] = {metadata.Version, std::move(*data)};
            } catch (const std::exception&) {
                result = RequestStatus::InternalError;
                metadata = SavedGameMetadata{};
                metadata.Filename = filename;
            }
        }
        return [result, metadata, callback = std::move(callback)] {
            if (callback) callback(result, metadata);
        };
    });
}

void NetworkGameServices::ReadBinaryData(const SavedGameMetadata& game, ReadCallback callback) {
    const RequestStatus status = Rules::ReadRequest(configuration, signedIn, game, faults);
    if (status != RequestStatus::Success) {
        Answer([status, callback = std::move(callback)] {
            if (callback) callback(status, {});
        });
        return;
    }
    worker->Post([game, callback = std::move(callback)](Worker& w) mutable -> std::function<void()> {
        RequestStatus result = RequestStatus::Success;
        std::vector<std::uint8_t> data;
        auto cached = w.saveCache.find(game.Filename);
        if (cached != w.saveCache.end() && cached->second.first == game.Version) {
            data = cached->second.second;
        } else {
            HttpClient::Response response = w.Call("GET", "/v1/saves/" + game.Filename, "");
            result = response.Status == 404 && game.Version == 0 ? RequestStatus::Success : StatusOf(response.Status);
            if (response.Status == 200) {
                json body = json::parse(response.Body, nullptr, false);
                auto decoded = body.is_object() && body.contains("data") && body["data"].is_string()
                                   ? Base64::Decode(body["data"].get<std::string>())
                                   : std::nullopt;
                if (decoded) data = std::move(*decoded);
                else result = RequestStatus::InternalError;
            }
        }
        return [result, data = std::move(data), callback = std::move(callback)] {
            if (callback) callback(result, data);
        };
    });
}

void NetworkGameServices::CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                       std::vector<std::uint8_t> data, CommitCallback callback) {
    const RequestStatus status = Rules::CommitRequest(configuration, signedIn, game, data.size(), faults);
    if (status != RequestStatus::Success) {
        SavedGameMetadata written = game;
        written.IsOpen = false;
        Answer([status, written, callback = std::move(callback)] {
            if (callback) callback(status, written);
        });
        return;
    }
    json body = {{"data", Base64::Encode(data)},
                 {"playedTimeMs", (update.PlayedTime ? *update.PlayedTime : game.TotalTimePlayed).count()},
                 {"version", game.Version},
                 {"description", update.Description.value_or(game.Description)}};
    worker->Post([game, body = body.dump(), data = std::move(data),
                  callback = std::move(callback)](Worker& w) mutable -> std::function<void()> {
        HttpClient::Response response = w.Call("PUT", "/v1/saves/" + game.Filename, body);
        RequestStatus result = response.Status == 409 ? RequestStatus::Success : StatusOf(response.Status);
        SavedGameMetadata written = game;
        written.IsOpen = false;
        if (result == RequestStatus::Success) {
            json answer = json::parse(response.Body, nullptr, false);
            try {
                if (response.Status == 409) {
                    // A longer-played copy was committed first: it stays, and this handle learns of it.
                    const json& current = answer.at("current");
                    written = DescribeSave(game.Filename, current, false);
                    auto kept = Base64::Decode(current.at("data").get<std::string>());
                    if (kept) w.saveCache[game.Filename] = {written.Version, std::move(*kept)};
                } else {
                    written = DescribeSave(game.Filename, answer, false);
                    w.saveCache[game.Filename] = {written.Version, std::move(data)};
                }
            } catch (const json::exception&) {
                result = RequestStatus::InternalError;
            }
        }
        return [result, written, callback = std::move(callback)] {
            if (callback) callback(result, written);
        };
    });
}

} // namespace Sdk::GameServices
