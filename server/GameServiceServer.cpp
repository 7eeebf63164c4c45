/*
 * Turns HTTP requests for sign-in, leaderboards and saved games into Redis script calls, and the
 * replies into JSON answers. HandleBatch dispatches each request on its loop's thread: an answer
 * that needs no storage is filled in at once, anything else becomes a Work kept in a Flight under
 * the exchange's ticket. Launch sends a step's guard or call, Collect takes the replies later on
 * the same loop, and Advance either makes the answer or moves on to the next step. Handlers refuse
 * a request by throwing, and Answer turns what was thrown into a status and a body. Flights belong
 * to one loop each, while the configuration, tokens and Redis workers are shared by the loops.
 */
#include "server/GameServiceServer.h"

#include "server/AccessLog.h"
#include "server/Base64.h"
#include "server/ClientAddress.h"
#include "server/DeviceRegistry.h"
#include "server/HttpError.h"
#include "server/HttpServer.h"
#include "server/LeaderboardStore.h"
#include "server/LuaScripts.h"
#include "server/MetricsEndpoint.h"
#include "server/PlayerRecord.h"
#include "server/Redis.h"
#include "server/RedisReadiness.h"
#include "server/RedisNodes.h"
#include "server/RedisRouter.h"
#include "server/RequestLimit.h"
#include "server/SaveStore.h"
#include "server/ServiceMetrics.h"
#include "server/ServerLog.h"
#include "server/SessionTokens.h"
#include "server/StaticFiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Gamed {

namespace {

using nlohmann::json;

// Stands in when a sign-in sends no name or an empty one.
constexpr std::string_view DefaultName = "Player";
// What GET /v1/service answers: a page tells this service from a plain static server by it.
constexpr std::string_view ServiceName = "brevantolmirade-gamed";
// Counted in bytes, not characters: 64 bytes hold only 16 characters of four bytes. The error text
// in SignInDevice spells the number out, so the two change together.
constexpr std::size_t MaxNameBytes = 64;
constexpr int MaxRows = 100;
// CommitSave's error text repeats this number.
constexpr std::size_t MaxDescriptionBytes = 1000;
// 2^53, that is 9007199254740992: up to here a double holds every integer exactly, so a client
// that reads JSON numbers as doubles loses nothing. CommitSave bounds a save's version by it too.
constexpr std::int64_t MaxPlayedTimeMs = std::int64_t{1} << 53;

// Wall-clock time since the Unix epoch, used to issue and verify tokens and to date new devices.
// It can jump when the system clock is set, so it is no measure of elapsed time.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// ASCII only and independent of the locale; lengths are in bytes. A '/' or a space never passes.
// `tilde` also lets '~' through, which only the names of saved games use.
bool IsIdentifier(std::string_view text, std::size_t minLength, std::size_t maxLength, bool tilde = false) {
    if (text.size() < minLength || text.size() > maxLength) return false;
    return std::all_of(text.begin(), text.end(), [tilde](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-' || (tilde && c == '~');
    });
}

// Well-formed UTF-8 without control characters.
bool IsDisplayText(std::string_view text) {
    // `i` moves on by whole characters, so each round starts at a lead byte. An empty text passes;
    // callers that mind must check for it themselves.
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length. Bytes 0x80 to 0xC1 get 0 and are refused: they are
        // continuation bytes, or leads that could only start an overlong two-byte form. The check
        // after it also keeps the inner loop from reading past the end of a cut-off character.
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > text.size()) return false;
        // Keeps the lead byte's payload bits. For E2 82 AC the length is 3, the mask 0xFF >> 4 is
        // 0x0F and leaves 0x02; the next bytes make it 0x82 and then 0x20AC.
        std::uint32_t point = c & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // The bytes can be well placed and the character still wrong: overlong forms (E0 80 80
        // decodes to 0, below 0x800), values past 0x10FFFF, surrogates, and the control characters
        // 0x80 to 0x9F, such as C2 85.
        if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
            (point >= 0xD800 && point <= 0xDFFF) || (point >= 0x80 && point < 0xA0))
            return false;
        i += length;
    }
    return true;
}

json ParseBody(const HttpRequest& request) {
    // With exceptions turned off, malformed JSON gives a discarded value. That is not an object
    // either, so the one check below refuses both cases with the same 400.
    json body = json::parse(request.Body, nullptr, false);
    if (!body.is_object()) throw HttpError(400, "request body must be a JSON object");
    return body;
}

// The reference points into `body`, so it lasts only as long as that object. Whatever a later step
// needs must be copied into its captures.
const std::string& RequireText(const json& body, const char* field) {
    auto it = body.find(field);
    if (it == body.end() || !it->is_string()) throw HttpError(400, std::string("\"") + field + "\" must be a string");
    return it->get_ref<const std::string&>();
}

// Both bounds are inclusive. A number written with a fraction, such as 5.0, is not an integer here
// and is refused.
std::int64_t RequireInteger(const json& body, const char* field, std::int64_t low, std::int64_t high) {
    auto it = body.find(field);
    // The parser keeps non-negative integers as unsigned. One above INT64_MAX has to be caught
    // before the conversion, or 9223372036854775808 would turn into a negative number and could
    // pass the range check.
    bool fits = it != body.end() && it->is_number_integer() &&
                !(it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX));
    if (fits) {
        std::int64_t n = it->get<std::int64_t>();
        if (n >= low && n <= high) return n;
    }
    throw HttpError(400, std::string("\"") + field + "\" must be an integer from " + std::to_string(low) + " to " +
                             std::to_string(high));
}

// `withData` is false for a commit that went through, as the client has just sent those bytes. A
// read and a conflict carry them.
json SaveJson(const std::string& name, const SavedGame& save, bool withData) {
    json out = {{"name", name},
                {"playedTimeMs", save.PlayedTimeMs},
                {"version", save.Version},
                {"modifiedAt", save.ModifiedAtMs},
                {"description", save.Description}};
    // A save is arbitrary bytes, which a JSON string cannot hold unless they are encoded.
    if (withData) out["data"] = Base64::Encode(save.Data);
    return out;
}

// The pieces are views into `path` and must not outlive the request. Slashes in a row, at the
// start or at the end give no empty piece: "//v1/saves/" gives "v1" and "saves", and "/" gives
// nothing.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        std::size_t slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        // The slash itself stays at the front, and the next round strips it.
        path.remove_prefix(slash);
    }
    return parts;
}

// The API's routes: a path shape (an empty piece matches any one segment), the methods it takes, and
// its name in the access log and the metrics, which leaves ids out.
struct ApiRoute {
    // Unused places at the end are empty strings, just like the "any segment" pieces, so only
    // Pieces tells where the shape ends.
    std::array<std::string_view, 6> Shape;
    std::size_t Pieces;
    // Sent as it stands in the Allow header and parsed by Allows, which needs exactly a comma and
    // one space between methods.
    std::string_view Allow;
    std::string_view Name;
    // Index of the path segment that holds the board's id, or -1 for a route without one. Dispatch
    // copies that segment into the response's Board.
    int BoardAt = -1;
};

// A row here only makes a path known. Dispatch picks the handler in its own chain of tests, so a
// new route needs an entry in both, or it ends in that chain's final 404.
constexpr ApiRoute Routes[] = {
    {{"v1", "service"}, 2, "GET", "/v1/service"},
    {{"v1", "auth", "device"}, 3, "POST", "/v1/auth/device"},
    {{"v1", "auth", "refresh"}, 3, "POST", "/v1/auth/refresh"},
    {{"v1", "leaderboards", "", "scores"}, 4, "POST", "/v1/leaderboards/{board}/scores", 2},
    {{"v1", "players", "", "leaderboards", "", "scores"},
     6,
     "POST",
     "/v1/players/{player}/leaderboards/{board}/scores",
     4},
    {{"v1", "leaderboards", "", "around-me"}, 4, "GET", "/v1/leaderboards/{board}/around-me", 2},
    {{"v1", "leaderboards", "", "top"}, 4, "GET", "/v1/leaderboards/{board}/top", 2},
    {{"v1", "saves", ""}, 3, "GET, PUT", "/v1/saves/{name}"},
    {{"v1", "players", "", "saves", ""}, 5, "GET, PUT", "/v1/players/{player}/saves/{name}"},
};

// Looks at the path alone, so that a known path with the wrong method can be answered 405 and not
// 404. The result points into the static table and stays valid.
const ApiRoute* FindRoute(const std::vector<std::string_view>& parts) {
    for (const ApiRoute& route : Routes) {
        if (parts.size() != route.Pieces) continue;
        bool matches = true;
        for (std::size_t i = 0; i < route.Pieces && matches; ++i)
            matches = route.Shape[i].empty() ? !parts[i].empty() : parts[i] == route.Shape[i];
        if (matches) return &route;
    }
    return nullptr;
}

// Compares whole items, case included. For "PUT" in "GET, PUT" the first comma is at 3, so the
// second item starts at 5 and matches.
bool Allows(std::string_view allow, std::string_view method) {
    for (std::size_t at = 0; at < allow.size();) {
        std::size_t comma = allow.find(',', at);
        std::string_view item = allow.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        if (item == method) return true;
        if (comma == std::string_view::npos) break;
        at = comma + 2;
    }
    return false;
}

} // namespace

// One step of a request: its script call and what turns the reply into the answer, or into the next
// step (a sign-in looks the device up, then makes or checks it, then reads the player's record). A
// step may first need a call in another slot, its guard, such as a board request's count over all
// boards, which lives in the player's slot: made before the step's call, so a request the guard
// refuses changes nothing.
struct Work {
    // The reply to this call goes through RequestLimit::Check in Advance before Then or Finish
    // sees it.
    RedisCall Call;
    // Makes the answer's body; a null JSON value becomes a 204. It may be empty only if Then
    // always gives a step or throws, as in the sign-in steps.
    std::function<json(const RedisValue&)> Finish;
    // Advance resets it once the guard has passed, which is how Launch knows that the step's own
    // call is due.
    std::optional<RedisCall> Guard = std::nullopt;
    // When set and it gives a step, that step goes on instead of Finish.
    std::function<std::unique_ptr<Work>(const RedisValue&)> Then = nullptr;
};

namespace {

// The longest chain of steps a request makes; a bound against a mistake, not a policy.
constexpr int MaxSteps = 6;

// Leaves Then unset; a caller with a further step to make sets it on the result.
std::unique_ptr<Work> Step(RedisCall call, std::function<json(const RedisValue&)> finish,
                           std::optional<RedisCall> guard = std::nullopt) {
    return std::make_unique<Work>(Work{std::move(call), std::move(finish), std::move(guard)});
}

} // namespace

// Members are initialised in the order they are declared: config comes before tokens and boards,
// which are built from it, and loops before http and flights. The constructor's parameter of the
// same name has been moved from by then, hence `this->config` throughout.
struct GameServiceServer::Impl : IHttpBatchHandler {
    Impl(ServerConfig config, std::string secret, std::vector<RedisAddress> redisSeeds)
        : config(std::move(config)), tokens(std::move(secret), std::chrono::seconds(this->config.TokenLifetimeSeconds)),
          redisSeeds(std::move(redisSeeds)), boards(this->config),
          loops(this->config.Threads > 0 ? this->config.Threads
                                         : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u))),
          http(*this, Limits(this->config), loops), flights(static_cast<std::size_t>(loops)) {
        // Made in the constructor's body, when http and metrics both exist: the workers wake
        // http's loops through the callback and are given the metrics.
        redis = std::make_unique<RedisNodes>(
            this->redisSeeds, RouterOptions(), loops, [this](int loop) { http.WakeLoop(loop); }, &metrics);
        // Without a web root `page` stays empty, ForPage is false for any path, and a path outside
        // the API gets the API's 404.
        if (!this->config.WebRoot.empty()) page.emplace(this->config.WebRoot, this->config.FileCacheBytes);
        Watch();
    }

    // What the metrics show of the HTTP side, and who is told of each answer.
    void Watch() {
        // Registers a callback, not a value, so each figure is taken when the metrics are read.
        // Most callbacks hold `this`, which therefore must keep its address; the limits are copied
        // in.
        auto gauge = [this](const char* name, const char* help, auto read) {
            metrics.Gauge(name, help, {}, [read] { return static_cast<double>(read()); });
        };
        gauge("gamed_open_connections", "Open client connections.", [this] { return http.OpenConnections(); });
        gauge("gamed_body_bytes_held", "Request bodies being received.", [this] { return http.BodyBytesHeld(); });
        gauge("gamed_body_bytes_limit", "bodyMemoryBytes.", [limit = config.BodyMemoryBytes] { return limit; });
        gauge("gamed_answer_bytes_held", "Answers' own bytes their clients have not taken yet.",
              [this] { return http.AnswerBytesHeld(); });
        gauge("gamed_answer_bytes_limit", "answerMemoryBytes.", [limit = config.AnswerMemoryBytes] { return limit; });
        // The callback uses `page` without a check, so it is registered only when there is one.
        if (page)
            gauge("gamed_file_cache_bytes", "The page's files held in the cache.",
                  [this] { return page->CachedBytes(); });
        http.Observe(metrics);
        // With no path configured, accessLog stays null, which ReopenLogs checks for.
        if (!config.AccessLog.empty()) {
            accessLog = std::make_unique<AccessLog>(config.AccessLog, config.AccessLogSuccessPercent);
            http.Observe(*accessLog);
        }
    }

    // Static, because it runs while http is being initialised and later members do not exist yet:
    // it may read nothing but the configuration passed in.
    static HttpLimits Limits(const ServerConfig& config) {
        HttpLimits limits;
        limits.MaxBodyBytes = config.MaxBodyBytes;
        limits.MaxConnections = config.MaxConnections;
        limits.MaxConnectionsPerAddress = config.MaxConnectionsPerAddress;
        limits.BodyMemoryBytes = config.BodyMemoryBytes;
        limits.AnswerMemoryBytes = config.AnswerMemoryBytes;
        limits.IdleTimeout = std::chrono::milliseconds(config.IdleTimeoutMs);
        limits.HeaderTimeout = std::chrono::milliseconds(config.HeaderTimeoutMs);
        limits.MinBodyBytesPerSecond = config.MinBodyBytesPerSecond;
        limits.StopGrace = std::chrono::milliseconds(config.StopGraceMs);
        return limits;
    }

    ServerConfig config;
    SessionTokens tokens;
    std::vector<RedisAddress> redisSeeds;
    LeaderboardStore boards;
    // Threads when that is positive, otherwise the number of cores held between 1 and 4: 16 cores
    // give 4, and an unknown count, reported as 0, gives 1. It sizes http, flights and the Redis
    // workers alike, so an index valid for one is valid for the others.
    int loops;
    HttpServer http;
    std::optional<StaticFiles> page;
    ServiceMetrics metrics;
    std::unique_ptr<AccessLog> accessLog;
    // Made by BindMetrics together with operatorHttp, which holds a reference to it. Being
    // declared first, it is destroyed after that server.
    std::unique_ptr<MetricsEndpoint> endpoint;
    std::unique_ptr<HttpServer> operatorHttp;
    // Each Redis node has its own worker and connections, shared by the loops: a slow node holds up
    // only the requests waiting for it. Stopped first, as its workers wake the loops.
    std::unique_ptr<RedisNodes> redis;
    // A request under way: the step whose call (or guard) is out, and the answer it is making.
    struct Flight {
        std::unique_ptr<Work> Step;
        // Tells whether the next reply belongs to the guard or to the call. Launch sets it,
        // Advance reads it.
        bool AtGuard = false;
        // Counts steps, not calls: a guard adds nothing. The first step is already counted.
        int Steps = 1;
        HttpResponse Response;
    };
    struct LoopFlights {
        std::unordered_map<std::uint64_t, Flight> Flights; // by the exchange's ticket
        // Scratch space for Collect, kept here so that its storage is used again from one round to
        // the next.
        std::vector<RedisNodes::Reply> Replies;
    };
    std::vector<LoopFlights> flights; // one per loop, used only on its thread

    // Members are destroyed in reverse order, so without this `flights`, declared after `redis`,
    // would go while the workers still run.
    ~Impl() { redis.reset(); }

    RedisRouterOptions RouterOptions() const {
        return RedisRouterOptions{.AckReplicas = config.WriteReplicas,
                                  .AckTimeout = std::chrono::milliseconds(config.WriteReplicaTimeoutMs),
                                  .Home = {}};
    }
    // Whether a path outside the API asks for the page's files (when there is a page).
    bool ForPage(const std::vector<std::string_view>& parts) const {
        // The root path has no pieces and belongs to the page. Whole segments are compared, so
        // /v1/x is the API's while /v10/x is the page's.
        return page && (parts.empty() || parts[0] != "v1");
    }
    void HandleBatch(std::span<HttpExchange> batch, int loop) override;
    void Collect(int loop, std::vector<HttpLateAnswer>& done) override;
    // Sends the flight's next call: its step's guard first when it has one.
    void Launch(int loop, std::uint64_t ticket, Flight& flight);
    // Takes the reply to the flight's call; true once its answer is made.
    bool Advance(int loop, std::uint64_t ticket, Flight& flight, const RedisValue& reply);
    bool Admit(const HttpRequest& head, HttpResponse& refusal) override;
    std::optional<Work> Dispatch(const HttpRequest& request, HttpResponse& response);
    // The player's count over all boards, when the configured boards let requests be spread over many.
    std::optional<RedisCall> BoardGuard(const Session& session) const;
    // The client as limits count it: the peer, or behind a trusted proxy the address it names.
    std::string ClientOf(const HttpRequest& request) const;
    // After the device's record came: a banned device is refused, a wrong secret counted and refused,
    // and a right one goes on to the player's record for the token's generation.
    std::unique_ptr<Work> CheckDevice(const DeviceRecord& record, std::string deviceId, std::string secret,
                                      const RequestLimit& failures, std::function<json(const Session&)> issue);
    // The steps after an unscored account's first score or save: its records stop expiring.
    static std::unique_ptr<Work> Keep(const Session& session, json answer);

    Session Authenticate(const HttpRequest& request);
    // The session of a call on the player's own data; someone else's player id is refused.
    Session Owner(const HttpRequest& request, std::string_view pathPlayer);

    Work SignInDevice(const HttpRequest& request);
    std::unique_ptr<Work> NewAccount(const std::string& client, std::string deviceId, std::string secret,
                                     const RequestLimit& failures, std::function<json(const Session&)> issue);
    Work Refresh(const HttpRequest& request);
    Work SubmitScore(const HttpRequest& request, const Session& session, std::string_view board);
    Work LoadPage(const HttpRequest& request, const Session& session, std::string_view board, bool fromTop);
    Work ReadSave(const Session& session, std::string_view name);
    Work CommitSave(const HttpRequest& request, const Session& session, std::string_view name);
};

// Works from the Authorization header alone, so Admit can call it before the body has arrived.
Session GameServiceServer::Impl::Authenticate(const HttpRequest& request) {
    static constexpr std::string_view scheme = "Bearer ";
    std::string_view header = request.Authorization;
    // The `<=` also refuses a header that holds the scheme and no token after it.
    if (header.size() <= scheme.size() || header.substr(0, scheme.size()) != scheme)
        throw HttpError(401, "missing bearer token");
    try {
        // A TokenError is passed on as an HttpError, so Answer sends it as a 401 with its
        // WWW-Authenticate header.
        return tokens.Verify(header.substr(scheme.size()), NowMs());
    } catch (const TokenError& error) {
        throw HttpError(401, error.what());
    }
}

// An empty `pathPlayer` means that the route names no player, and then the token alone decides.
// The token is verified first, so a request without a valid one gets 401, never 403.
Session GameServiceServer::Impl::Owner(const HttpRequest& request, std::string_view pathPlayer) {
    Session session = Authenticate(request);
    if (!pathPlayer.empty() && pathPlayer != session.PlayerId)
        throw HttpError(403, "this data belongs to another player");
    return session;
}

std::optional<RedisCall> GameServiceServer::Impl::BoardGuard(const Session& session) const {
    // With a fixed list of boards whose per-board budgets add up to no more than the overall one, the
    // overall count could never refuse anything: skip its round trip. Then every board is listed, and
    // a revocation reached each board's copy; otherwise this call checks the token in the player's slot.
    if (!config.BoardsCanExceedPlayerLimit()) return std::nullopt;
    SessionCheck check = PlayerRecord::Check(session);
    return RequestLimit::ForPlayerBoards(session.PlayerId, config.BoardRequestsPerMinute)
        .Call(CachedScript<LuaScripts::CountRequest>(), {}, {}, &check);
}

std::string GameServiceServer::Impl::ClientOf(const HttpRequest& request) const {
    std::uint64_t key = request.Client;
    // Without a trusted proxy the header counts for nothing, as any client can send it. A value
    // that does not parse leaves the peer's own key in place.
    if (config.TrustProxyHeader && !request.RealIp.empty())
        if (auto named = ClientAddress::Key(request.RealIp)) key = *named;
    return ClientAddress::Text(key);
}

// `answer` was made from the earlier reply and is only carried through; this step's own reply
// matters only if it is an error or a refusal.
std::unique_ptr<Work> GameServiceServer::Impl::Keep(const Session& session, json answer) {
    // The device's record goes as the guard, so it is kept before the player's. A token that names
    // no device skips it.
    std::optional<RedisCall> device;
    if (!session.DeviceId.empty()) device = DeviceRegistry::KeepCall(session.DeviceId);
    return Step(
        PlayerRecord::KeepCall(session.PlayerId), [answer = std::move(answer)](const RedisValue&) { return answer; },
        std::move(device));
}

std::unique_ptr<Work> GameServiceServer::Impl::CheckDevice(const DeviceRecord& record, std::string deviceId,
                                                           std::string secret, const RequestLimit& failures,
                                                           std::function<json(const Session&)> issue) {
    // Tested before the secret, so a banned device gets the same 403 whether its secret is right
    // or wrong.
    if (record.Banned) throw HttpError(403, "this device is banned");
    // The 401 is thrown only when the reply to the counting call is in, so each wrong secret is
    // counted before the client hears of it.
    if (!DeviceRegistry::SecretMatches(record, secret))
        return Step(DeviceRegistry::FailureCall(failures),
                    [](const RedisValue&) -> json { throw HttpError(401, "wrong device secret"); });
    // Only an account still marked unscored passes the configured lifetime; any other passes 0.
    std::int64_t lifetime = record.Unscored ? config.UnscoredAccountLifetimeSeconds : 0;
    // `record` belongs to the caller and is gone when the reply arrives, so the fields used later
    // are copied into the capture. The session carries the generation just read from the player's
    // record; its name is left to `issue`.
    return Step(PlayerRecord::SignInCall(record.PlayerId, deviceId, lifetime),
                [player = record.PlayerId, deviceId, unscored = record.Unscored,
                 issue = std::move(issue)](const RedisValue& reply) {
                    return issue(Session{player, {}, 0, PlayerRecord::SignInReply(reply), deviceId, unscored});
                });
}

// The address's budget is the guard and the budget for all new accounts is the call. A client over
// its own limit is thus refused before it takes anything from the shared one.
std::unique_ptr<Work> GameServiceServer::Impl::NewAccount(const std::string& client, std::string deviceId,
                                                          std::string secret, const RequestLimit& failures,
                                                          std::function<json(const Session&)> issue) {
    // Both budgets are spent before the account is made; a device that someone else made meanwhile
    // is checked as any other.
    auto work = Step(RequestLimit::ForAllNewAccounts(config.NewAccountsPerMinute)
                         .Call(CachedScript<LuaScripts::CountRequest>(), {}, {}),
                     nullptr,
                     RequestLimit::ForNewAccounts(client, config.NewAccountsPerAddressPerHour)
                         .Call(CachedScript<LuaScripts::CountRequest>(), {}, {}));
    // Reached only when both counts have passed, since Advance checks each reply first. The reply
    // itself holds nothing more of use.
    work->Then = [this, deviceId = std::move(deviceId), secret = std::move(secret), failures,
                  issue = std::move(issue)](const RedisValue&) {
        auto create =
            Step(DeviceRegistry::CreateCall(deviceId, secret, NowMs(), config.UnscoredAccountLifetimeSeconds), nullptr);
        create->Then = [this, deviceId, secret, failures, issue](const RedisValue& reply) {
            // The create reply has to hold a record in the lookup's form, as it is dereferenced
            // here. A new account then takes the same path as an old one, which reads the
            // generation its token needs.
            return CheckDevice(*DeviceRegistry::LookupReply(reply), deviceId, secret, failures, issue);
        };
        return create;
    };
    return work;
}

// Signing in also registers: lookup, then for an unknown device the count of new accounts and the
// creation, then the secret's check and the player's record. What is wrong with the body is
// refused before any call is made.
Work GameServiceServer::Impl::SignInDevice(const HttpRequest& request) {
    json body = ParseBody(request);
    // Both references point into `body`, which ends with this method, so the lambdas below take
    // copies.
    const std::string& deviceId = RequireText(body, "deviceId");
    const std::string& deviceSecret = RequireText(body, "deviceSecret");
    if (!IsIdentifier(deviceId, 8, 128))
        throw HttpError(400, "\"deviceId\" must be 8 to 128 letters, digits, '.', '_' or '-'");
    // A space is not accepted, nor any byte from 0x7F up, whether `char` is signed or not.
    bool printable = std::all_of(deviceSecret.begin(), deviceSecret.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (deviceSecret.size() < 16 || deviceSecret.size() > 256 || !printable)
        throw HttpError(400, "\"deviceSecret\" must be 16 to 256 printable characters");
    std::string name(DefaultName);
    // A missing or empty name gives the default, but a name that is present and not a string is a
    // 400.
    if (body.contains("name")) {
        name = RequireText(body, "name");
        if (name.empty()) name = DefaultName;
        if (name.size() > MaxNameBytes || !IsDisplayText(name))
            throw HttpError(400, "\"name\" must be at most 64 bytes of text without control characters");
    }
    std::string client = ClientOf(request);
    RequestLimit failures = RequestLimit::ForDeviceFailures(deviceId, client, config.SignInFailuresPerMinute);
    // The name travels in the token: the steps before know nothing of it, so it is put into a copy
    // of the claims just before the token is issued.
    auto issue = [this, name = std::move(name)](const Session& claims) -> json {
        Session session = claims;
        session.Name = name;
        return {{"token", tokens.Issue(session, NowMs())},
                {"playerId", session.PlayerId},
                {"expiresIn", tokens.Lifetime().count()}};
    };
    // The lookup carries the budget for sign-ins and the limit on failures along, so both are
    // dealt with in the same round trip. Finish is left empty, because Then gives a step or
    // throws.
    Work lookup{DeviceRegistry::LookupCall(RequestLimit::ForDevice(deviceId, client, config.SignInsPerMinute), failures,
                                           deviceId, config.UnscoredAccountLifetimeSeconds),
                nullptr};
    lookup.Then = [this, client, deviceId, secret = deviceSecret, failures,
                   issue = std::move(issue)](const RedisValue& reply) {
        auto record = DeviceRegistry::LookupReply(reply);
        if (!record) return NewAccount(client, deviceId, secret, failures, issue);
        return CheckDevice(*record, deviceId, secret, failures, issue);
    };
    return lookup;
}

Work GameServiceServer::Impl::Refresh(const HttpRequest& request) {
    // A token alone never makes another: the device proves itself with its secret, and the player's
    // record must not have revoked the token.
    Session session = Owner(request, {});
    if (session.DeviceId.empty()) throw HttpError(401, "this token names no device: sign in again");
    json body = ParseBody(request);
    // A copy and not a reference, as it is moved into the capture and outlives `body`.
    std::string secret = RequireText(body, "deviceSecret");
    std::string client = ClientOf(request);
    RequestLimit failures = RequestLimit::ForDeviceFailures(session.DeviceId, client, config.SignInFailuresPerMinute);
    auto issue = [this, session](const Session& claims) -> json {
        // `claims` holds the generation now in the player's record, `session` the one in the token
        // presented. With 4 in the record, a token of 3 is refused, while one of 4 gets a
        // successor.
        if (claims.Generation > session.Generation) throw HttpError(401, "token revoked");
        Session fresh = claims;
        // The name comes from the old token; one sent in the body is not looked at.
        fresh.Name = session.Name;
        return {{"token", tokens.Issue(fresh, NowMs())},
                {"playerId", fresh.PlayerId},
                {"expiresIn", tokens.Lifetime().count()}};
    };
    Work lookup{DeviceRegistry::LookupCall(RequestLimit::ForDevice(session.DeviceId, client, config.SignInsPerMinute),
                                           failures, session.DeviceId, config.UnscoredAccountLifetimeSeconds),
                nullptr};
    // Unlike a sign-in, an unknown device is not registered here: the token must belong to the
    // player the device signs in as now, or the answer is 401.
    lookup.Then = [this, session, secret = std::move(secret), failures,
                   issue = std::move(issue)](const RedisValue& reply) {
        auto record = DeviceRegistry::LookupReply(reply);
        if (!record || record->PlayerId != session.PlayerId)
            throw HttpError(401, "this device no longer signs in as this player");
        return CheckDevice(*record, session.DeviceId, secret, failures, issue);
    };
    return lookup;
}

// Up to four steps: ask for a kept answer, apply the score, remember the answer, and keep an
// unscored account. An unknown board is refused before the body is parsed.
Work GameServiceServer::Impl::SubmitScore(const HttpRequest& request, const Session& session, std::string_view board) {
    auto limits = config.LimitsFor(board);
    if (!limits) throw HttpError(404, "no leaderboard \"" + std::string(board) + "\"");
    json body = ParseBody(request);
    // Any 64-bit value is accepted here; whether it is plausible shows only in the reply to the
    // call that gets the board's limits.
    std::int64_t value = RequireInteger(body, "value", INT64_MIN, INT64_MAX);
    const std::string& submissionId = RequireText(body, "submissionId");
    if (!IsIdentifier(submissionId, 1, 64))
        throw HttpError(400, "\"submissionId\" must be 1 to 64 letters, digits, '.', '_' or '-'");
    // Asked for an answer kept from a copy sent before; applied to the board; its answer told.
    RedisCall apply = boards.SubmitCall(RequestLimit::ForBoard(board, session.PlayerId, config.RequestsPerMinute),
                                        PlayerRecord::BoardCheck(board, session), board, *limits, session.PlayerId,
                                        session.Name, value);
    // Used for a replay and for a fresh submission alike, so both replies must be in the form
    // SubmitReply reads.
    auto answer = [value](const RedisValue& remembered) -> json {
        SubmitResult result = LeaderboardStore::SubmitReply(remembered, value);
        return {{"best", result.Best}, {"improved", result.Improved}, {"replayed", result.Replayed}};
    };
    SessionCheck own = PlayerRecord::Check(session);
    // The count over all boards, when needed, guards this first step, so a refused request never
    // reaches the board.
    Work ask{LeaderboardStore::AskAnswerCall(own, board, session.PlayerId, submissionId), answer, BoardGuard(session)};
    // When this returns null for a replay, Advance falls back to Finish and sends the kept answer
    // without touching the board again. The strings are copied because `board` and `submissionId`
    // refer to the request.
    ask.Then = [this, apply = std::move(apply), own, board = std::string(board), submissionId, session,
                answer](const RedisValue& prior) -> std::unique_ptr<Work> {
        // A replay of an unscored account's submission may be of one whose keeping failed.
        if (prior.At(0).AsText() == "replay") return session.Unscored ? Keep(session, answer(prior)) : nullptr;
        auto applied = Step(apply, nullptr);
        // An implausible score throws before the remember call is made, so no answer is kept under
        // its submissionId.
        applied->Then = [this, own, board, submissionId, session, answer](const RedisValue& reply) {
            if (LeaderboardStore::Implausible(reply))
                throw HttpError(400, "implausible score: it rose faster than ads can be watched");
            // The client is answered from this call's reply, that is, once the answer has been
            // remembered.
            auto told = Step(boards.RememberAnswerCall(own, board, session.PlayerId, submissionId, reply), answer);
            // An unscored account's first entry keeps the account.
            if (session.Unscored && LeaderboardStore::FirstEntry(reply))
                told->Then = [session, answer](const RedisValue& kept) { return Keep(session, answer(kept)); };
            return told;
        };
        return applied;
    };
    return ask;
}

Work GameServiceServer::Impl::LoadPage(const HttpRequest& request, const Session& session, std::string_view board,
                                       bool fromTop) {
    if (!config.LimitsFor(board)) throw HttpError(404, "no leaderboard \"" + std::string(board) + "\"");
    // One row when the parameter is absent.
    int rows = 1;
    if (auto text = request.Param("rows")) {
        // The whole text must be a number: "10x" stops at the x and is refused, as are "" and
        // "+5", which from_chars does not read. "-3" parses but fails the range check.
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), rows);
        if (error != std::errc() || end != text->data() + text->size() || rows < 1 || rows > MaxRows)
            throw HttpError(400, "\"rows\" must be an integer from 1 to " + std::to_string(MaxRows));
    }
    RedisCall call =
        LeaderboardStore::PageCall(RequestLimit::ForBoard(board, session.PlayerId, config.RequestsPerMinute),
                                   PlayerRecord::BoardCheck(board, session), board, session.PlayerId, rows, fromTop);
    // The player's id is copied into the capture, as the session is gone by the time the reply
    // arrives.
    return {std::move(call),
            [playerId = session.PlayerId](const RedisValue& reply) -> json {
                BoardPage page = LeaderboardStore::PageReply(reply, playerId);
                json entries = json::array();
                for (auto& entry : page.Entries)
                    entries.push_back({{"playerId", std::move(entry.PlayerId)},
                                       {"name", std::move(entry.Name)},
                                       {"rank", entry.Rank},
                                       {"value", entry.Value}});
                // A player without an entry gets an explicit null, so the field is present in
                // every answer.
                json player =
                    page.Player ? json{{"rank", page.Player->Rank}, {"value", page.Player->Value}} : json(nullptr);
                return {{"count", page.Count}, {"player", std::move(player)}, {"entries", std::move(entries)}};
            },
            BoardGuard(session)};
}

Work GameServiceServer::Impl::ReadSave(const Session& session, std::string_view name) {
    RedisCall call = SaveStore::ReadCall(RequestLimit::ForPlayer(session.PlayerId, config.RequestsPerMinute),
                                         PlayerRecord::Check(session), session.PlayerId, name);
    // The name is copied because the view points into the request's path. Saves draw on the
    // player's own budget, not on a board's.
    return {std::move(call), [name = std::string(name)](const RedisValue& reply) -> json {
                auto save = SaveStore::ReadReply(reply);
                // Nothing stored yet is no error (a page's console shows every 4xx as one): 204.
                if (!save) return nullptr;
                return SaveJson(name, *save, true);
            }};
}

Work GameServiceServer::Impl::CommitSave(const HttpRequest& request, const Session& session, std::string_view name) {
    json body = ParseBody(request);
    auto data = Base64::Decode(RequireText(body, "data"));
    if (!data) throw HttpError(400, "\"data\" must be base64");
    std::int64_t played = RequireInteger(body, "playedTimeMs", 0, MaxPlayedTimeMs);
    // Shares the bound for played time, not because it is a time but to stay within the integers a
    // double holds exactly.
    std::int64_t version = RequireInteger(body, "version", 0, MaxPlayedTimeMs);
    std::string description;
    if (body.contains("description")) {
        description = RequireText(body, "description");
        if (description.size() > MaxDescriptionBytes || !IsDisplayText(description))
            throw HttpError(400, "\"description\" must be at most 1000 bytes of text without control characters");
    }
    RedisCall call = SaveStore::CommitCall(RequestLimit::ForPlayer(session.PlayerId, config.RequestsPerMinute),
                                           PlayerRecord::Check(session), session.PlayerId, name, version, played,
                                           description, *data);
    // A refused commit sends the stored copy with its data, so the client can settle the conflict
    // without another read.
    auto answer = [name = std::string(name)](const RedisValue& reply) -> json {
        CommitResult result = SaveStore::CommitReply(reply);
        if (!result.Committed)
            throw HttpError(409, "another device committed a copy with a longer played time",
                            {{"current", SaveJson(name, result.Current, true)}});
        return SaveJson(name, result.Current, false);
    };
    // For an unscored account Then always gives a step, so Finish goes unused. `answer` still runs
    // there first, and a conflict it throws ends the request before the account is kept.
    Work work{std::move(call), answer};
    // A save keeps an unscored account as a score does.
    if (session.Unscored)
        work.Then = [session, answer](const RedisValue& reply) { return Keep(session, answer(reply)); };
    return work;
}

// Gives the first step, or nothing when `response` is already complete. A refusal is thrown, so
// the caller must run it under Answer.
std::optional<Work> GameServiceServer::Impl::Dispatch(const HttpRequest& request, HttpResponse& response) {
    auto parts = SplitPath(request.Path);
    std::string_view method = request.Method;
    // An empty piece matches any segment, as in the table of routes.
    auto is = [&](std::initializer_list<std::string_view> shape) {
        if (parts.size() != shape.size()) return false;
        std::size_t i = 0;
        for (auto piece : shape) {
            if (!piece.empty() && parts[i] != piece) return false;
            ++i;
        }
        return true;
    };
    // Runs after Owner in each handler's branch, so a request without a valid session gets 401 and
    // not a 404 about the board.
    auto boardAt = [&](std::size_t i) {
        if (!IsIdentifier(parts[i], 1, 64)) throw HttpError(404, "no such leaderboard");
        return parts[i];
    };
    auto saveAt = [&](std::size_t i) {
        if (!IsIdentifier(parts[i], 1, 100, true)) throw HttpError(404, "no such saved game");
        return parts[i];
    };
    // The session comes before the name's check for the same reason.
    auto saveCall = [&](std::string_view pathPlayer, std::size_t nameIndex) {
        if (method != "GET" && method != "PUT") throw HttpError(404, "no such route");
        Session session = Owner(request, pathPlayer);
        std::string_view name = saveAt(nameIndex);
        return method == "GET" ? ReadSave(session, name) : CommitSave(request, session, name);
    };

    if (ForPage(parts)) {
        page->Serve(request, response);
        return std::nullopt;
    }
    const ApiRoute* route = FindRoute(parts);
    if (!route) throw HttpError(404, "no such route");
    // Set before the method and the session are checked. Answer leaves these fields alone, so a
    // refused request keeps its route and board.
    response.Route = route->Name;
    if (route->BoardAt >= 0) response.Board = parts[static_cast<std::size_t>(route->BoardAt)];
    if (!Allows(route->Allow, method)) {
        // Filled in here and not thrown, because Answer clears the headers of a thrown HttpError
        // and the Allow header has to stay.
        response.Status = 405;
        response.Headers.emplace_back("Allow", std::string(route->Allow));
        response.Body = json{{"error", "this route takes " + std::string(route->Allow)}}.dump();
        return std::nullopt;
    }
    if (method == "GET" && is({"v1", "service"})) {
        response.Body = json{{"service", ServiceName}}.dump();
        response.Headers.emplace_back("Cache-Control", "no-store");
        return std::nullopt;
    }
    if (method == "POST" && is({"v1", "auth", "device"})) return SignInDevice(request);
    if (method == "POST" && is({"v1", "auth", "refresh"})) return Refresh(request);
    if (method == "POST" && is({"v1", "leaderboards", "", "scores"})) {
        Session session = Owner(request, {});
        return SubmitScore(request, session, boardAt(2));
    }
    if (method == "POST" && is({"v1", "players", "", "leaderboards", "", "scores"})) {
        Session session = Owner(request, parts[2]);
        return SubmitScore(request, session, boardAt(4));
    }
    // Both routes have four pieces and differ only in the last, which also chooses where the page
    // starts.
    if (method == "GET" && (is({"v1", "leaderboards", "", "around-me"}) || is({"v1", "leaderboards", "", "top"}))) {
        Session session = Owner(request, {});
        return LoadPage(request, session, boardAt(2), parts[3] == "top");
    }
    // No method test is needed here: Allows let only GET and PUT through.
    if (is({"v1", "saves", ""})) return saveCall({}, 2);
    if (is({"v1", "players", "", "saves", ""})) return saveCall(parts[2], 4);
    // Reached only if the table holds a route or method that no branch above handles.
    throw HttpError(404, "no such route");
}

namespace {

// A Redis that went away fails every request at once: one warning line per interval, not one each.
RepeatedWarning& StorageWarning() {
    // One object for the whole process, so the loops share the interval. The language makes its
    // first initialisation safe between threads.
    static RepeatedWarning warning("storage unavailable");
    return warning;
}

// Runs a request step and turns whatever it throws into the error answer.
template <typename Step>
bool Answer(HttpResponse& response, Step&& step) {
    // Returns true if the step ran through and false if it threw, with `response` then holding the
    // error. The named types are caught before std::exception, so a refusal or a storage failure
    // does not end as a 500.
    try {
        step();
        return true;
    } catch (const HttpError& error) {
        // Extra fields, such as the "current" copy of a save conflict, go beside the message.
        // "error" is set last and wins over a field of that name.
        json body = error.Extra().is_object() ? error.Extra() : json::object();
        body["error"] = error.what();
        response.Status = error.Status();
        // Drops what the step had added before it threw, as those headers were meant for another
        // answer.
        response.Headers.clear();
        if (error.Status() == 401) response.Headers.emplace_back("WWW-Authenticate", "Bearer");
        // The wait is given twice, in the body and as the standard header.
        if (auto wait = body.find("retryAfterSeconds"); wait != body.end())
            response.Headers.emplace_back("Retry-After", std::to_string(wait->get<std::int64_t>()));
        response.Body = body.dump();
    } catch (const RedisError& error) {
        // The details go to the log only; the client gets a fixed text.
        StorageWarning().Note(error.what());
        response.Status = 503;
        response.Body = json{{"error", "storage unavailable"}}.dump();
    } catch (const std::exception& error) {
        ServerLog::Exception(std::string("request failed: ") + error.what());
        response.Status = 500;
        response.Body = json{{"error", "internal error"}}.dump();
    } catch (...) {
        ServerLog::Exception("request failed");
        response.Status = 500;
        response.Body = json{{"error", "internal error"}}.dump();
    }
    return false;
}

} // namespace

// Judges a request by its head: true lets the body be received, false sends `refusal` instead.
bool GameServiceServer::Impl::Admit(const HttpRequest& head, HttpResponse& refusal) {
    // Every route but the first sign-in and the service's name needs a session: without one its body
    // is not worth reading.
    auto parts = SplitPath(head.Path);
    // This route is how a client without a token gets one. A refresh is not exempt, since it
    // presents the old token.
    bool signIn =
        head.Method == "POST" && parts.size() == 3 && parts[0] == "v1" && parts[1] == "auth" && parts[2] == "device";
    bool name = head.Method == "GET" && parts.size() == 2 && parts[0] == "v1" && parts[1] == "service";
    if (signIn || name) return true;
    if (ForPage(parts)) {
        page->RefuseBody(head, refusal);
        return false;
    }
    // Only the verdict is used here; Dispatch verifies the token again for the whole request.
    return Answer(refusal, [&] { Authenticate(head); });
}

void GameServiceServer::Impl::HandleBatch(std::span<HttpExchange> batch, int loop) {
    // Each request's steps go to Redis one call at a time (a step's guard before its call), and its
    // answer comes back through Collect. The calls of all loops for one node leave together.
    // Most requests take one step.
    LoopFlights& mine = flights[static_cast<std::size_t>(loop)];
    for (HttpExchange& exchange : batch) {
        std::optional<Work> first;
        // The result can be ignored: after a throw `first` is still empty and the response holds
        // the error, just as for a request answered at once.
        Answer(exchange.Response, [&] { first = Dispatch(exchange.Request, exchange.Response); });
        if (!first) continue;
        // A ticket must be unique among the loop's open flights: for one already present
        // try_emplace would keep the old entry, and the step would be replaced under it.
        auto [at, made] = mine.Flights.try_emplace(exchange.Ticket);
        at->second.Step = std::make_unique<Work>(std::move(*first));
        // Tells the server that the answer will come later, through Collect under the same ticket.
        exchange.Deferred = true;
        Launch(loop, exchange.Ticket, at->second);
    }
    redis->Flush(loop);
}

// Called once for a step without a guard and twice for one with it, the second time after Advance
// has reset the guard. A reply is matched by ticket alone, so a flight must never have two calls
// out.
void GameServiceServer::Impl::Launch(int loop, std::uint64_t ticket, Flight& flight) {
    flight.AtGuard = flight.Step->Guard.has_value();
    redis->Send(loop, flight.AtGuard ? *flight.Step->Guard : flight.Step->Call, ticket);
}

bool GameServiceServer::Impl::Advance(int loop, std::uint64_t ticket, Flight& flight, const RedisValue& reply) {
    HttpResponse& response = flight.Response;
    // The guard's reply decides only whether to go on; its content never reaches Then or Finish.
    if (flight.AtGuard) {
        // A request its guard refuses gets its answer here and changes nothing.
        bool passed = Answer(response, [&] {
            if (reply.IsError()) throw RedisError("Redis error: " + reply.Text);
            RequestLimit::Check(reply);
        });
        if (!passed) return true;
        flight.Step->Guard.reset();
        Launch(loop, ticket, flight);
        return false;
    }
    // Held apart until Then has returned: put straight into `flight.Step`, it would destroy the
    // function that is still running.
    std::unique_ptr<Work> next;
    Answer(response, [&] {
        if (reply.IsError()) throw RedisError("Redis error: " + reply.Text);
        // The step's own call may carry a limit too, so its reply is checked like a guard's.
        RequestLimit::Check(reply);
        if (flight.Step->Then) next = flight.Step->Then(reply);
        // Leaves only the lambda; the new step is launched below.
        if (next) return;
        json answer = flight.Step->Finish(reply);
        // A saved game not stored yet answers nothing: 204.
        response.Status = answer.is_null() ? 204 : 200;
        response.Body = answer.is_null() ? std::string() : answer.dump();
    });
    // Also the way out after an error: a throw leaves `next` empty and the response filled, so the
    // flight ends.
    if (!next) return true;
    // Steps starts at 1, so a seventh step is refused. The longest chains now take four: a new
    // device's sign-in, and the first score of an unscored account.
    if (++flight.Steps > MaxSteps) {
        Answer(response, [] { throw std::runtime_error("a request took too many steps"); });
        return true;
    }
    // The reply may be referred to by the next step's captures only through copies.
    flight.Step = std::move(next);
    Launch(loop, ticket, flight);
    return false;
}

// Runs on the loop's own thread after a worker has woken it, so the flights need no lock.
void GameServiceServer::Impl::Collect(int loop, std::vector<HttpLateAnswer>& done) {
    LoopFlights& mine = flights[static_cast<std::size_t>(loop)];
    mine.Replies.clear();
    redis->Take(loop, mine.Replies);
    for (auto& [ticket, reply] : mine.Replies) {
        auto found = mine.Flights.find(ticket);
        // A reply without a flight is dropped.
        if (found == mine.Flights.end()) continue;
        // False means that the flight has sent another call, so it stays in the map and waits for
        // that reply.
        if (!Advance(loop, ticket, found->second, reply)) continue;
        // The response is moved out before the flight that holds it is erased.
        done.push_back(HttpLateAnswer{ticket, std::move(found->second.Response)});
        mine.Flights.erase(found);
    }
    mine.Replies.clear();
    // Sends off the calls that Advance launched for guards passed and next steps.
    redis->Flush(loop);
}

GameServiceServer::GameServiceServer(ServerConfig config, std::string secret, std::vector<RedisAddress> redis)
    : impl(std::make_unique<Impl>(std::move(config), std::move(secret), std::move(redis))) {}

// Defined here, where Impl is a complete type; the unique_ptr could not destroy it from the
// header.
GameServiceServer::~GameServiceServer() = default;

void GameServiceServer::Prepare() {
    // The nodes' connections are made now, while descriptors are to be had, not at the first request.
    impl->redis->Discover();
    const RedisNodes& first = *impl->redis;
    for (const RedisAddress& master : first.Masters()) {
        // A separate blocking connection for each master, closed at the end of the round, so the
        // workers' connections are not touched.
        RedisConnection connection(master.Host, master.Port, std::chrono::milliseconds(2000));
        // SCRIPT LOAD puts a text into that node's cache without running it. Each node has its own
        // cache, hence the loop over the masters, and loading a script again does no harm.
        for (const char* text :
             {LuaScripts::SubmitScore, LuaScripts::AroundPlayer, LuaScripts::CommitSave, LuaScripts::ReadSave,
              LuaScripts::SignInDevice, LuaScripts::CreateDevice, LuaScripts::SignInPlayer, LuaScripts::KeepAccount,
              LuaScripts::RevokePlayer, LuaScripts::RememberAnswer, LuaScripts::CountRequest})
            connection.Command({"SCRIPT", "LOAD", text});
    }
    // Without a cluster the first seed is named, so the list of seeds must not be empty.
    ServerLog::Information(first.IsCluster()
                               ? "Redis Cluster with " + std::to_string(first.Masters().size()) + " masters"
                               : "Redis at " + impl->redisSeeds.front().Text());
}

int GameServiceServer::Bind(const std::string& host, int port) { return impl->http.Bind(host, port); }

// The first call makes the endpoint and its server; a later one only binds another address to the
// same server. It has to come before Run, which starts the operator's thread only if that server
// exists by then.
int GameServiceServer::BindMetrics(const std::string& host, int port) {
    if (!impl->operatorHttp) {
        impl->endpoint = std::make_unique<MetricsEndpoint>(
            impl->metrics, [seeds = impl->redisSeeds] { return RedisReadiness(seeds); });
        // A server with its own limits and one loop, so the metrics can still be reached when the
        // public side has used up its connections.
        HttpLimits limits;
        limits.MaxConnections = 64;
        limits.MaxConnectionsPerAddress = 0;
        impl->operatorHttp = std::make_unique<HttpServer>(*impl->endpoint, limits, 1);
    }
    return impl->operatorHttp->Bind(host, port);
}

void GameServiceServer::ReopenLogs() {
    if (impl->accessLog) impl->accessLog->Reopen();
}

// Blocks until the public server's loops have ended. The metrics are served on a thread of their
// own meanwhile.
void GameServiceServer::Run() {
    std::thread operatorLoop;
    if (impl->operatorHttp) operatorLoop = std::thread([this] { impl->operatorHttp->Run(); });
    impl->http.Run();
    if (impl->operatorHttp) {
        // The public server may end by itself, so the other is stopped here too. The join is
        // needed because destroying a joinable std::thread ends the process.
        impl->operatorHttp->Stop();
        operatorLoop.join();
    }
}

// Run does the waiting. It stops the operator's server again on its way out, so that server's Stop
// must bear being called twice.
void GameServiceServer::Stop() {
    impl->http.Stop();
    if (impl->operatorHttp) impl->operatorHttp->Stop();
}

} // namespace Gamed
