/*
 * Runs the game's sign-in, score and saved-game calls against an HTTP service without holding up
 * the frame. A call first checks its request on the caller's side; a rejected one is answered from
 * the completion queue, and an accepted one becomes a job for the Worker. Jobs run one at a time
 * and own the session, the on-disk score queue and the save cache, so these need no lock of their
 * own. A finished job leaves a completion in a locked list, and Pump moves it to the completion
 * queue, where the game's callback runs. Pump must therefore be called regularly, or no callback
 * arrives.
 */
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
#include "sdk/gameservices/FetchTransport.h"
#include "sdk/gameservices/HttpClient.h"
#include "sdk/gameservices/NetworkClientState.h"

namespace Sdk::GameServices {

namespace {

using nlohmann::json;
using SystemClock = std::chrono::system_clock;
using Rules = GameServiceRules;

// A session this close to its end is renewed before use.
constexpr auto SessionMargin = std::chrono::seconds(60);

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. The unsigned char
// matters: a negative char would be invalid for std::isalnum and would give a wrong index into
// digits. For example '/' is 0x2F, so the high half gives '2', the low half gives 'F', and the
// output is "%2F".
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
    // Only 200 counts as success, not the whole 2xx range. Status 0 stands for a request that got
    // no HTTP answer and is grouped with the gateway errors. A 409 that a caller has not handled
    // first falls through to InternalError, as does a plain 500.
    if (status == 200) return RequestStatus::Success;
    if (status == 0 || status == 502 || status == 503 || status == 504) return RequestStatus::NetworkError;
    if (status == 400 || status == 413) return RequestStatus::BadInputError;
    if (status == 401 || status == 403) return RequestStatus::AuthenticationError;
    if (status == 404) return RequestStatus::NotFound;
    if (status == 429) return RequestStatus::TimeoutError;
    return RequestStatus::InternalError;
}

// Throws a json exception when a required field is missing or has the wrong type, so callers parse
// inside a try block. Only the description may be absent, and it is then empty. `open` comes from
// the caller because the service's answer does not say whether this handle is open.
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

// The choice is made at build time. It also decides how the Worker runs, since its constructor
// asks the transport whether it is blocking.
std::unique_ptr<NetworkTransport> TransportFor(const std::string& serviceUrl, std::chrono::milliseconds timeout) {
#if defined(__EMSCRIPTEN__)
    return std::make_unique<FetchTransport>(serviceUrl, timeout);
#else
    return std::make_unique<HttpClient>(serviceUrl, timeout);
#endif
}

// The completion that gives `callback`, when there is one, its answer.
template <class Callback, class... Answer>
std::function<void()> Answering(Callback callback, Answer... answer) {
    // The answers are taken by value and moved into the closure, because it runs on a later Pump
    // when the caller's locals are gone. An empty callback is allowed: the completion then does
    // nothing.
    return [callback = std::move(callback), ... answer = std::move(answer)] {
        if (callback) callback(answer...);
    };
}

} // namespace

// The backend's steps: the device's session, the queue of scores, and the requests of the game's
// calls. Jobs run one at a time, in order; a job ends when it hands `done` the completion for the
// frame thread, which Pump delivers. Over a blocking transport the jobs run on a thread of their own;
// otherwise where the transport answers (the page's event loop): a job starts from the call that
// posts it, from the end of the one before, or from Pump when a retry is due.
class NetworkGameServices::Worker {
public:
    using Completion = std::function<void()>;
    using Done = std::function<void(Completion)>;
    using Job = std::function<void(Worker&, Done)>;
    template <class T>
    using Then = std::function<void(T)>;

    // The transport parameter has been moved from by the time `threaded` is set, hence
    // this->transport, which relies on the member being declared before `threaded`. The thread
    // starts in the body, once every member it may touch is built. Scores left by an earlier run
    // are counted here, so PendingCount is right before the first job.
    Worker(std::unique_ptr<NetworkTransport> transport, std::string serviceUrl, const std::filesystem::path& dataFolder,
           std::string profileName, NetworkOptions options)
        : options(options), transport(std::move(transport)),
          state(NetworkClientState::FileFor(dataFolder, profileName), serviceUrl), profileName(std::move(profileName)),
          jitter(std::random_device{}()), threaded(this->transport->Blocking()) {
        pendingCount = state.Pending().size();
        if (threaded) thread = std::thread([this] { Run(); });
    }

    // A job already running on the thread is finished before the join returns, but jobs still in
    // the queue are not started and their callbacks are not called. Scores that were queued on
    // disk are picked up by the next run.
    ~Worker() {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    // The lock is released before Drive, because StartNext takes the same non-recursive mutex.
    void Post(Job job) {
        {
            std::lock_guard guard(lock);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
        Drive();
    }

    // Without a thread: starts whatever may start now.
    void Drive() {
        // A job can end inside its own start, and Finish then calls Drive again. The `driving`
        // flag turns that nested call into a no-op and leaves the next job to the loop already
        // running, so a long queue of jobs that end at once does not grow the stack.
        if (threaded || driving) return;
        driving = true;
        while (StartNext()) {}
        driving = false;
    }

    // Hands over the whole list and leaves an empty one, so completions run without the lock and
    // may post new jobs.
    std::vector<Completion> TakeFinished() {
        std::lock_guard guard(lock);
        return std::exchange(finished, {});
    }

    // Without a thread nothing can answer while this waits: it only tells whether all is done.
    bool WaitIdle(std::chrono::milliseconds timeout) {
        std::unique_lock guard(lock);
        // Idle means no queued and no running job. Scores waiting for their retry time do not
        // count, and finished completions may still need a Pump.
        if (!threaded) return jobs.empty() && !busy;
        return idle.wait_for(guard, timeout, [this] { return jobs.empty() && !busy; });
    }

    std::size_t PendingCount() const { return pendingCount.load(); }

    // --- the running job only below ---

    struct Session {
        std::string Token;
        std::string PlayerId;
        // The default is the clock's epoch, so a session without a set time counts as due for
        // renewal.
        SystemClock::time_point RenewAt{};
    };

    // A device sign-in; true when the service issued a session.
    void SignInDevice(Then<bool> then) {
        // The request carries the device's own credentials and no bearer token, which is why it
        // goes through Send and not through Call.
        json body = {{"deviceId", state.DeviceId()}, {"deviceSecret", state.DeviceSecret()}, {"name", profileName}};
        Send({"POST", "/v1/auth/device", "", body.dump()}, [this, then = std::move(then)](NetworkResponse response) {
            lastSignInStatus = response.Status;
            if (response.Status != 200) return then(false);
            // With exceptions turned off, a malformed body gives a discarded value, which is not
            // an object and so fails the check below.
            json answer = json::parse(response.Body, nullptr, false);
            if (!answer.is_object() || !answer.contains("token") || !answer.contains("playerId")) return then(false);
            // With expiresIn 3600 the session is renewed from 3540 seconds on. A missing value
            // counts as 0 and puts RenewAt in the past: the token still serves the call that asked
            // for it, and the next call signs in again.
            const auto lifetime = std::chrono::seconds(answer.value("expiresIn", std::int64_t{0}));
            session = Session{answer["token"].get<std::string>(), answer["playerId"].get<std::string>(),
                              SystemClock::now() + lifetime - SessionMargin};
            then(true);
        });
    }

    void EnsureSession(Then<bool> then) {
        if (session && SystemClock::now() < session->RenewAt) return then(true);
        // The old session is dropped first, so a failed sign-in leaves none behind and the next
        // call tries again.
        session.reset();
        SignInDevice(std::move(then));
    }

    // A request in the player's session; an expired or refused token gets one fresh sign-in.
    void Call(NetworkRequest request, Then<NetworkResponse> then) {
        EnsureSession([this, request = std::move(request), then = std::move(then)](bool ok) mutable {
            if (!ok) return then({lastSignInStatus, {}});
            request.BearerToken = session->Token;
            // Held, not copied, for the retry: a save's body is megabytes.
            auto held = std::make_shared<NetworkRequest>(std::move(request));
            Send(*held, [this, held, then = std::move(then)](NetworkResponse response) mutable {
                // Only a 401 leads to the second attempt. The retry passes `then` straight to
                // Send, so a second 401 reaches the caller instead of starting a loop of sign-ins.
                if (response.Status != 401) return then(std::move(response));
                session.reset();
                SignInDevice([this, held = std::move(held), then = std::move(then)](bool ok) mutable {
                    if (!ok) return then({lastSignInStatus, {}});
                    held->BearerToken = session->Token;
                    Send(*held, std::move(then));
                });
            });
        });
    }

    std::optional<Session> CurrentSession() const { return session; }

    enum class Delivery { Accepted, Refused, Later };

    // The id is copied into the handler because the score is a reference into the pending list,
    // and Settle may erase that entry before `then` runs. The id is also the same on each attempt,
    // which lets the service recognise a repeat.
    void Deliver(const NetworkClientState::PendingScore& score, Then<Delivery> then) {
        json body = {{"value", score.Value}, {"submissionId", score.SubmissionId}};
        Call({"POST", "/v1/leaderboards/" + PercentEncoded(score.LeaderboardId) + "/scores", "", body.dump()},
             [this, id = score.SubmissionId, then = std::move(then)](NetworkResponse response) {
                 // No answer, 429 and 5xx keep the score for later. Any other status except 200,
                 // such as 400 or 404, counts as a refusal and takes it out of the queue.
                 Delivery delivery = Delivery::Refused;
                 if (response.Status == 200) delivery = Delivery::Accepted;
                 else if (response.Status == 0 || response.Status == 429 || response.Status >= 500)
                     delivery = Delivery::Later;
                 Settle(id, delivery);
                 then(delivery);
             });
    }

    // Queues the score on disk first, so that a crash or a lost answer still delivers it later.
    void Report(const std::string& leaderboardId, std::int64_t value, Then<Delivery> then) {
        auto& pending = state.Pending();
        // The next attempt time of 0 makes the score due at once, so if the game ends before the
        // answer the next run sends it without a wait. No retry can overtake the delivery below,
        // since the running job keeps others from starting.
        pending.push_back({leaderboardId, value, NetworkClientState::RandomHex(16), 0, 0});
        // The new score is at the back and the oldest is at the front, so with a limit of 1000 the
        // 1001st score pushes out the first and is itself still there for Deliver.
        while (pending.size() > MaxPendingScores) {
            pending.erase(pending.begin());
            Notice("Game service: the oldest queued score was dropped");
        }
        SaveState();
        Deliver(pending.back(), std::move(then));
    }

    // Attempts stay as they are, so a score that fails again goes on with its longer delay instead
    // of starting over from the first one.
    void MakeAllDue() {
        for (auto& score : state.Pending()) score.NextAttemptMs = 0;
    }

    // Filled by opens and commits and read by ReadBinaryData. It holds one version per name, so a
    // handle of another version misses it.
    std::map<std::string, std::pair<std::int64_t, std::vector<std::uint8_t>>> saveCache; // name -> version, bytes

private:
    void Run() {
        // A write to a socket the service closed must fail with EPIPE here, not end the game.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The mask applies to this thread alone, so the signal handling of the game's other
        // threads is left as it was.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            {
                std::unique_lock guard(lock);
                if (stopping) return;
                // The order of the tests matters: while a job runs the pending list belongs to it,
                // so `busy` must be checked before RetryIsDue or NextRetry looks at the list.
                if (busy || (jobs.empty() && !RetryIsDue())) {
                    const auto due = busy ? std::nullopt : NextRetry();
                    // Sleeps until the earliest retry, or without limit when no score is pending.
                    // A new job, the end of a job or the destructor wakes it sooner. After any
                    // wake the conditions are checked again from the top, which also covers
                    // spurious wakes.
                    if (due) wake.wait_until(guard, *due);
                    else wake.wait(guard);
                    continue;
                }
            }
            StartNext();
        }
    }

    // The next job, or else the delivery of a queued score whose retry is due, unless a job runs;
    // true when one started.
    bool StartNext() {
        Job job;
        {
            std::lock_guard guard(lock);
            if (busy || stopping) return false;
            // Posted jobs go before retries, so a due score waits until the queue is empty and a
            // call of the game is not held behind a backlog.
            if (!jobs.empty()) {
                job = std::move(jobs.front());
                jobs.pop_front();
            } else if (RetryIsDue()) {
                job = [](Worker& w, Done done) { w.RetryFirstDue(std::move(done)); };
            } else {
                return false;
            }
            // Both are set under the lock, before the job starts. The new number makes late
            // answers to earlier jobs recognisable in Finish.
            busy = true;
            ++running;
        }
        const std::uint64_t number = running;
        // Called without the lock, because a job may end at once and Finish locks the same mutex.
        // The job object dies when this method returns, so whatever a later answer needs must be
        // owned by the handlers the job passes on.
        Guarded(number,
                [&] { job(*this, [this, number](Completion completion) { Finish(number, std::move(completion)); }); });
        return true;
    }

    // Ends job `number` once; what comes after its end is dropped.
    void Finish(std::uint64_t number, Completion completion) {
        {
            std::lock_guard guard(lock);
            // Two tests are needed: the number rejects an answer to an earlier job, and `busy`
            // rejects a second end of the latest one, whose number is still current. Without them
            // a stale answer could mark a running job as done and let two overlap.
            if (number != running || !busy) return;
            // A null completion is how a job ends with nothing to tell the game, as retries and
            // RetryNow do.
            if (completion) finished.push_back(std::move(completion));
            busy = false;
        }
        idle.notify_all();
        wake.notify_all();
        // Without a thread this starts the next job from the end of this one. With a thread it
        // returns at once, and the notify above does that work.
        Drive();
    }

    // A step of job `number`: what it throws ends the job, with the reason in the log.
    void Guarded(std::uint64_t number, const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& error) {
            Finish(number, [message = std::string("Game service request failed: ") + error.what()] {
                Engine::Log::Exception(message);
            });
        }
    }

    void Send(const NetworkRequest& request, Then<NetworkResponse> then) {
        // The number is taken when the request starts, not when it is answered, so an exception in
        // a late handler is charged to the job that sent it.
        transport->Start(request, [this, number = running, then = std::move(then)](NetworkResponse response) mutable {
            Guarded(number, [&] { then(std::move(response)); });
        });
    }

    // Empty when no score is pending, which lets Run sleep without a time limit. A score with an
    // attempt time of 0 gives the epoch and is therefore due.
    std::optional<SystemClock::time_point> NextRetry() const {
        std::optional<std::int64_t> earliest;
        for (const auto& score : state.Pending())
            if (!earliest || score.NextAttemptMs < *earliest) earliest = score.NextAttemptMs;
        if (!earliest) return std::nullopt;
        return Rules::FromMs(*earliest);
    }

    bool RetryIsDue() const {
        const auto due = NextRetry();
        return due && *due <= SystemClock::now();
    }

    // While the service is unreachable each due score fails in turn and waits its own delay.
    void RetryFirstDue(Done done) {
        const std::int64_t now = Rules::NowMs();
        const auto& pending = state.Pending();
        // Takes the first due score in queue order, not the one due longest. Each retry is a job
        // of its own, so calls the game posts meanwhile get their turn between two deliveries.
        auto due =
            std::find_if(pending.begin(), pending.end(), [&](const auto& score) { return score.NextAttemptMs <= now; });
        // The clock is read again here and may have been set back since StartNext looked. The job
        // must still call done, or `busy` would stay set.
        if (due == pending.end()) return done(nullptr);
        Deliver(*due, [done = std::move(done)](Delivery) { done(nullptr); });
    }

    void Settle(const std::string& submissionId, Delivery delivery) {
        auto& pending = state.Pending();
        auto entry = std::find_if(pending.begin(), pending.end(),
                                  [&](const auto& score) { return score.SubmissionId == submissionId; });
        // The entry is looked up by id and not by position, and an id no longer in the queue is
        // ignored.
        if (entry == pending.end()) return;
        if (delivery == Delivery::Later) {
            // The count is raised before the delay is worked out, so the first failure gives
            // RetryDelay an attempt count of 1. The new time is saved with the score, so a restart
            // keeps to the delay.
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
        // With the default options, attempt 1 gives 2000 ms, attempt 3 gives 2000 << 2 = 8000 ms,
        // and attempt 9 gives 512000 ms, cut to the limit of 300000. At most 30 doublings are
        // made, because the attempt count has no limit of its own and a large shift would overflow
        // before std::min could cut it.
        const int doublings = std::min(attempts - 1, 30);
        const auto plain = std::min<long long>(most, first << std::max(doublings, 0));
        // The random factor takes between half and all of the delay, so 8000 ms becomes 4000 to
        // 8000 ms. It keeps many clients that failed together from coming back at the same moment.
        std::uniform_real_distribution<double> spread(0.5, 1.0);
        return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(plain) * spread(jitter)));
    }

    void SaveState() {
        // Updated even when the save below fails, since the count describes the queue in memory. A
        // failed save becomes a warning, and the queue goes on working for this run.
        pendingCount = state.Pending().size();
        try {
            state.Save();
        } catch (const std::exception& error) {
            Notice(std::string("Game service: queued scores not saved: ") + error.what());
        }
    }

    // A warning for the frame thread's log.
    void Notice(std::string text) {
        // Takes the lock itself, so it must not be called with the lock held. The warning shares
        // the list with the completions and so is logged ahead of the answer of the job that
        // raised it.
        std::lock_guard guard(lock);
        finished.push_back([text = std::move(text)] { Engine::Log::Warning(text); });
    }

    NetworkOptions options;
    std::unique_ptr<NetworkTransport> transport;
    NetworkClientState state;
    std::string profileName;
    // Empty until the first sign-in and again after a 401 or an expiry. Only the running job
    // touches it.
    std::optional<Session> session;
    int lastSignInStatus = 0;
    std::mt19937_64 jitter;
    const bool threaded;
    bool driving = false;

    // Guards the job queue, the finished list and the busy and stopping flags. The members above
    // it belong to the running job or do not change after construction, except `driving`, which is
    // used only without a thread.
    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    std::vector<Completion> finished;
    // Atomic because the frame thread reads it while a job may be changing the queue.
    std::atomic<std::size_t> pendingCount{0};
    std::uint64_t running = 0; // the number of the job started last
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

// The service URL is used twice in one argument list, so it is copied and not moved: the order in
// which arguments are evaluated is unspecified.
NetworkGameServices::NetworkGameServices(std::string serviceUrl, const std::filesystem::path& dataFolder,
                                         std::string profileName, NetworkOptions options)
    : NetworkGameServices(TransportFor(serviceUrl, options.RequestTimeout), serviceUrl, dataFolder,
                          std::move(profileName), options) {}

NetworkGameServices::NetworkGameServices(std::unique_ptr<NetworkTransport> transport, std::string serviceUrl,
                                         const std::filesystem::path& dataFolder, std::string profileName,
                                         NetworkOptions options) {
    // The name is checked before the folder is created or the worker starts. The folder must exist
    // before the Worker is built, because the worker's state file lives in it.
    Rules::RequireDisplayName(profileName, "Profile name");
    profile.DisplayName = profileName;
    std::filesystem::create_directories(dataFolder);
    worker = std::make_unique<Worker>(std::move(transport), std::move(serviceUrl), dataFolder, std::move(profileName),
                                      options);
}

// Defined here because the header only declares Worker, and unique_ptr needs the full type to
// delete it. The worker is the last member and so is destroyed first, which joins its thread while
// the members its jobs refer to still exist.
NetworkGameServices::~NetworkGameServices() = default;

void NetworkGameServices::Initialize(const ClientConfiguration& newConfiguration) { configuration = newConfiguration; }

// For calls settled without a request. The callback still waits for Pump, so the game sees the
// same order of events as with a real answer and is not called back from inside its own call.
void NetworkGameServices::Answer(std::function<void()> completion) {
    completions.Post(std::move(completion), faults.DelayFrames);
}

std::size_t NetworkGameServices::Pump() {
    // Without a thread this is what starts a retry whose time has come while nothing else is going
    // on. With a thread it does nothing.
    worker->Drive();
    // The fault plan's delay is applied here, on the frame thread, so real answers are held back
    // in the same way as those that Answer posts.
    for (auto& completion : worker->TakeFinished()) completions.Post(std::move(completion), faults.DelayFrames);
    return completions.Pump();
}

bool NetworkGameServices::WaitIdle(std::chrono::milliseconds timeout) { return worker->WaitIdle(timeout); }

void NetworkGameServices::SeedScores(const std::string&, std::span<const SeededScore>) {
    throw std::logic_error("The network game service's board is shared: it takes no made-up players");
}

std::size_t NetworkGameServices::PendingScores() const { return worker->PendingCount(); }

void NetworkGameServices::RetryNow() {
    // Posted as a job because the pending list may be touched only by the running one. When this
    // job ends, the scores it made due are sent one after the other, once no posted job is left.
    worker->Post([](Worker& w, Worker::Done done) {
        w.MakeAllDue();
        done(nullptr);
    });
}

void NetworkGameServices::SignIn(bool outcome, bool silent, SignInCallback callback) {
    // A false outcome comes from the fault plan and fails the sign-in without a request. The flag
    // changes inside the completion, so IsAuthenticated keeps its old answer until Pump delivers
    // this one.
    if (!outcome) {
        Answer([this, callback = std::move(callback)] {
            signedIn = false;
            if (callback) callback(false);
        });
        return;
    }
    worker->Post([this, silent, callback = std::move(callback)](Worker& w, Worker::Done done) mutable {
        auto answered = [this, &w, callback = std::move(callback), done = std::move(done)](bool ok) mutable {
            // The id is copied while the job still runs, since the session belongs to the worker.
            // The completion then changes signedIn and the profile on the frame thread, where the
            // other methods read them.
            const std::string playerId = ok ? w.CurrentSession()->PlayerId : std::string();
            done([this, ok, playerId, callback = std::move(callback)] {
                signedIn = ok;
                if (ok) profile.Id = playerId;
                if (callback) callback(ok);
            });
        };
        // A silent sign-in is answered from a session that is still good, without a request. The
        // other kind asks the service each time.
        if (silent) w.EnsureSession(std::move(answered));
        else w.SignInDevice(std::move(answered));
    });
}

void NetworkGameServices::Authenticate(SignInCallback callback) {
    SignIn(FaultPlan::Take(faults.SignInOutcomes), false, std::move(callback));
}

void NetworkGameServices::AuthenticateSilently(SignInCallback callback) {
    SignIn(FaultPlan::Take(faults.SilentSignInOutcomes), true, std::move(callback));
}

std::optional<PlayerProfile> NetworkGameServices::LocalPlayer() const {
    // The profile holds a display name from construction on, but it is withheld until a sign-in
    // has been delivered, because its id is set only then.
    if (!signedIn) return std::nullopt;
    return profile;
}

void NetworkGameServices::ReportScore(std::int64_t value, const std::string& leaderboardId, ReportCallback callback) {
    if (!signedIn || !Rules::ValidLeaderboardId(leaderboardId)) return Answer(Answering(std::move(callback), false));
    worker->Post([value, leaderboardId, callback = std::move(callback)](Worker& w, Worker::Done done) mutable {
        w.Report(leaderboardId, value,
                 [callback = std::move(callback), done = std::move(done)](Worker::Delivery delivery) mutable {
                     // The callback gets true only when the first attempt was accepted. A false
                     // can also mean that the score is queued and will be sent later, so the game
                     // should not report it again on that answer.
                     done(Answering(std::move(callback), delivery == Worker::Delivery::Accepted));
                 });
    });
}

namespace {

// A page of scores as the service sends it; InternalError when it is not one.
ScorePage ReadPage(const std::string& leaderboardId, const NetworkResponse& response, const std::string& playerId,
                   const std::string& playerName) {
    ScorePage result;
    result.LeaderboardId = leaderboardId;
    result.Status = StatusOf(response.Status);
    if (result.Status != RequestStatus::Success) return result;
    // A malformed body gives a discarded value instead of an exception; the first at() below then
    // throws and leads to the same InternalError as a missing field.
    json body = json::parse(response.Body, nullptr, false);
    try {
        result.ApproximateCount = body.at("count").get<std::uint64_t>();
        for (const auto& row : body.at("entries")) {
            Score score;
            score.PlayerId = row.at("playerId").get<std::string>();
            score.PlayerName = row.at("name").get<std::string>();
            score.LeaderboardId = leaderboardId;
            // The rank is read as 64 bits and cut to the largest 32-bit value, so a rank of
            // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
            score.Rank =
                static_cast<std::int32_t>(std::min<std::int64_t>(row.at("rank").get<std::int64_t>(), INT32_MAX));
            score.Value = row.at("value").get<std::int64_t>();
            score.FormattedValue = std::to_string(score.Value);
            result.Scores.push_back(std::move(score));
        }
        // The field must be present, but it may be null when the player has no score on this
        // board; PlayerScore then stays empty. The row brings only rank and value, so id and name
        // come from the arguments.
        if (const auto& own = body.at("player"); own.is_object()) {
            Score score;
            score.PlayerId = playerId;
            score.PlayerName = playerName;
            score.LeaderboardId = leaderboardId;
            score.Rank =
                static_cast<std::int32_t>(std::min<std::int64_t>(own.at("rank").get<std::int64_t>(), INT32_MAX));
            score.Value = own.at("value").get<std::int64_t>();
            score.FormattedValue = std::to_string(score.Value);
            result.PlayerScore = std::move(score);
        }
    } catch (const json::exception&) {
        // The whole page is replaced, so rows read before the bad one are not shown as if they
        // were a complete answer.
        result = ScorePage{RequestStatus::InternalError, leaderboardId, {}, std::nullopt, 0};
    }
    return result;
}

} // namespace

void NetworkGameServices::LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                                     LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                                     ScoresCallback callback) {
    const RequestStatus status =
        Rules::ScoresRequest(signedIn, leaderboardId, rowCount, collection, timeSpan, faults.ScoresFailure);
    if (status != RequestStatus::Success)
        return Answer(Answering(std::move(callback), ScorePage{status, leaderboardId, {}, std::nullopt, 0}));
    // For board "abc" and 10 rows from the top this gives "/v1/leaderboards/abc/top?rows=10". The
    // path is put together before posting, so the job does not depend on the caller's arguments.
    const std::string path = "/v1/leaderboards/" + PercentEncoded(leaderboardId) +
                             (start == LeaderboardStart::PlayerCentered ? "/around-me" : "/top") +
                             "?rows=" + std::to_string(rowCount);
    // The display name is copied here, on the frame thread, because the job must not read the
    // profile while a completion may be changing it.
    worker->Post([leaderboardId, path, playerName = profile.DisplayName,
                  callback = std::move(callback)](Worker& w, Worker::Done done) mutable {
        w.Call({"GET", path, "", ""}, [&w, leaderboardId, playerName, callback = std::move(callback),
                                       done = std::move(done)](NetworkResponse response) mutable {
            // Read after the answer, not before the request, because Call may have signed in on
            // the way. When the sign-in failed there is no session, and the id is empty.
            const std::string playerId = w.CurrentSession() ? w.CurrentSession()->PlayerId : std::string();
            done(Answering(std::move(callback), ReadPage(leaderboardId, response, playerId, playerName)));
        });
    });
}

void NetworkGameServices::ShowLeaderboardUI(const std::optional<std::string>& leaderboardId) {
    leaderboardScreen.Show(signedIn, leaderboardId);
}

void NetworkGameServices::SetLeaderboardScreenPresenter(ScreenPresenter presenter) {
    leaderboardScreen.SetPresenter(std::move(presenter));
}

namespace {

// The bytes of a saved game the service sent, when it sent them.
std::optional<std::vector<std::uint8_t>> SaveData(const json& body) {
    // The key is checked first because operator[] on a const json object has undefined behaviour
    // for a missing key.
    if (!body.is_object() || !body.contains("data") || !body["data"].is_string()) return std::nullopt;
    return Base64::Decode(body["data"].get<std::string>());
}

} // namespace

void NetworkGameServices::OpenWithAutomaticConflictResolution(const std::string& filename, DataSource,
                                                              ConflictResolutionStrategy strategy,
                                                              OpenCallback callback) {
    // The service settles copies by the longest played time only.
    const RequestStatus status = strategy != ConflictResolutionStrategy::UseLongestPlaytime
                                     ? RequestStatus::Unsupported
                                     : Rules::OpenRequest(configuration, signedIn, filename, faults);
    // A refused open still names the file in its metadata, so the callback can tell which request
    // the answer belongs to.
    if (status != RequestStatus::Success) {
        SavedGameMetadata metadata;
        metadata.Filename = filename;
        return Answer(Answering(std::move(callback), status, metadata));
    }
    worker->Post([filename, callback = std::move(callback)](Worker& w, Worker::Done done) mutable {
        w.Call({"GET", "/v1/saves/" + filename, "", ""}, [&w, filename, callback = std::move(callback),
                                                          done = std::move(done)](NetworkResponse response) mutable {
            RequestStatus result = StatusOf(response.Status);
            SavedGameMetadata metadata;
            metadata.Filename = filename;
            if (response.Status == 404) {
                // Nothing stored yet: an empty game that the first commit creates.
                result = RequestStatus::Success;
                metadata.IsOpen = true;
                metadata.LastModifiedTimestamp = SystemClock::now();
                // Cached as version 0 with no bytes, so that reading a new game through a version
                // 0 handle needs no request.
                w.saveCache[filename] = {0, {}};
            } else if (result == RequestStatus::Success) {
                json body = json::parse(response.Body, nullptr, false);
                auto data = SaveData(body);
                try {
                    // Missing or undecodable data joins the same path as a bad field: the open
                    // fails as a whole, and the metadata goes back to the name alone.
                    if (!data) throw std::runtime_error("no data");
                    metadata = DescribeSave(filename, body, true);
                    w.saveCache[filename] = {metadata.Version, std::move(*data)};
                } catch (const std::exception&) {
                    result = RequestStatus::InternalError;
                    metadata = SavedGameMetadata{};
                    metadata.Filename = filename;
                }
            }
            done(Answering(std::move(callback), result, metadata));
        });
    });
}

void NetworkGameServices::ReadBinaryData(const SavedGameMetadata& game, ReadCallback callback) {
    const RequestStatus status = Rules::ReadRequest(configuration, signedIn, game, faults);
    if (status != RequestStatus::Success)
        return Answer(Answering(std::move(callback), status, std::vector<std::uint8_t>{}));
    worker->Post([game, callback = std::move(callback)](Worker& w, Worker::Done done) mutable {
        auto cached = w.saveCache.find(game.Filename);
        // Only an exact version match is used, since the cache may by now hold the result of a
        // later open or commit of the same name. The bytes are copied out, so the entry can serve
        // further reads.
        if (cached != w.saveCache.end() && cached->second.first == game.Version)
            return done(Answering(std::move(callback), RequestStatus::Success, cached->second.second));
        w.Call({"GET", "/v1/saves/" + game.Filename, "", ""},
               [game, callback = std::move(callback), done = std::move(done)](NetworkResponse response) mutable {
                   // A 404 is fine for a version 0 handle, which stands for a game never
                   // committed, and gives empty data. For a handle of version 3 the same 404 is
                   // reported as NotFound.
                   RequestStatus result =
                       response.Status == 404 && game.Version == 0 ? RequestStatus::Success : StatusOf(response.Status);
                   std::vector<std::uint8_t> data;
                   if (response.Status == 200) {
                       auto decoded = SaveData(json::parse(response.Body, nullptr, false));
                       if (decoded) data = std::move(*decoded);
                       else result = RequestStatus::InternalError;
                   }
                   done(Answering(std::move(callback), result, std::move(data)));
               });
    });
}

void NetworkGameServices::CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                       std::vector<std::uint8_t> data, CommitCallback callback) {
    const RequestStatus status = Rules::CommitRequest(configuration, signedIn, game, data.size(), faults);
    // The handle given back is closed whether or not the commit succeeds. It starts as a copy of
    // the caller's, so a failed request still returns the name and the known values.
    SavedGameMetadata written = game;
    written.IsOpen = false;
    if (status != RequestStatus::Success) return Answer(Answering(std::move(callback), status, written));
    // The version is that of the handle being committed, which is how the service can tell a stale
    // one. Played time and description fall back to the handle's values when the update leaves
    // them out.
    json body = {{"data", Base64::Encode(data)},
                 {"playedTimeMs", (update.PlayedTime ? *update.PlayedTime : game.TotalTimePlayed).count()},
                 {"version", game.Version},
                 {"description", update.Description.value_or(game.Description)}};
    // The raw bytes travel along with the encoded body, so that a successful commit can put them
    // in the cache without decoding them again.
    worker->Post([game, written, body = body.dump(), data = std::move(data),
                  callback = std::move(callback)](Worker& w, Worker::Done done) mutable {
        w.Call({"PUT", "/v1/saves/" + game.Filename, "", body},
               [&w, game, written, data = std::move(data), callback = std::move(callback),
                done = std::move(done)](NetworkResponse response) mutable {
                   // A 409 is an answer here, not a failure: the service kept another copy, and
                   // the callback gets Success with that copy's metadata. The game has to compare
                   // the returned metadata with what it sent to see that its own data was not
                   // stored.
                   RequestStatus result = response.Status == 409 ? RequestStatus::Success : StatusOf(response.Status);
                   if (result == RequestStatus::Success) {
                       json answer = json::parse(response.Body, nullptr, false);
                       try {
                           if (response.Status == 409) {
                               // A longer-played copy was committed first: it stays, and this handle learns of it.
                               const json& current = answer.at("current");
                               written = DescribeSave(game.Filename, current, false);
                               auto kept = Base64::Decode(current.at("data").get<std::string>());
                               // When the bytes do not decode, the older cache entry stays. Its
                               // version differs from the new handle's, so the next read asks the
                               // service.
                               if (kept) w.saveCache[game.Filename] = {written.Version, std::move(*kept)};
                           } else {
                               written = DescribeSave(game.Filename, answer, false);
                               // Stored under the version the service has just given out, so a
                               // read through the returned handle matches the cache and needs no
                               // download.
                               w.saveCache[game.Filename] = {written.Version, std::move(data)};
                           }
                       } catch (const json::exception&) {
                           result = RequestStatus::InternalError;
                       }
                   }
                   done(Answering(std::move(callback), result, written));
               });
    });
}

} // namespace Sdk::GameServices
