#include "server/GameServiceServer.h"

#include "server/Base64.h"
#include "server/DeviceRegistry.h"
#include "server/HttpError.h"
#include "server/LeaderboardStore.h"
#include "server/LuaScripts.h"
#include "server/Redis.h"
#include "server/RequestLimit.h"
#include "server/SaveStore.h"
#include "server/ServerLog.h"
#include "server/SessionTokens.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include <vector>

namespace Gamed {

namespace {

using nlohmann::json;

constexpr std::string_view DefaultName = "Player";
constexpr std::size_t MaxNameBytes = 64;
constexpr int MaxRows = 100;
constexpr std::size_t MaxDescriptionBytes = 1000;
constexpr std::int64_t MaxPlayedTimeMs = std::int64_t{1} << 53;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool IsIdentifier(std::string_view text, std::size_t minLength, std::size_t maxLength, bool tilde = false) {
    if (text.size() < minLength || text.size() > maxLength) return false;
    return std::all_of(text.begin(), text.end(), [tilde](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-' || (tilde && c == '~');
    });
}

// Well-formed UTF-8 without control characters.
bool IsDisplayText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > text.size()) return false;
        std::uint32_t point = c & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
            (point >= 0xD800 && point <= 0xDFFF) || (point >= 0x80 && point < 0xA0))
            return false;
        i += length;
    }
    return true;
}

json ParseBody(const httplib::Request& request) {
    json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) throw HttpError(400, "request body must be a JSON object");
    return body;
}

const std::string& RequireText(const json& body, const char* field) {
    auto it = body.find(field);
    if (it == body.end() || !it->is_string()) throw HttpError(400, std::string("\"") + field + "\" must be a string");
    return it->get_ref<const std::string&>();
}

std::int64_t RequireInteger(const json& body, const char* field, std::int64_t low, std::int64_t high) {
    auto it = body.find(field);
    bool fits = it != body.end() && it->is_number_integer() &&
                !(it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX));
    if (fits) {
        std::int64_t n = it->get<std::int64_t>();
        if (n >= low && n <= high) return n;
    }
    throw HttpError(400, std::string("\"") + field + "\" must be an integer from " + std::to_string(low) + " to " +
                             std::to_string(high));
}

json SaveJson(const std::string& name, const SavedGame& save, bool withData) {
    json out = {{"name", name},
                {"playedTimeMs", save.PlayedTimeMs},
                {"version", save.Version},
                {"modifiedAt", save.ModifiedAtMs},
                {"description", save.Description}};
    if (withData) out["data"] = Base64::Encode(save.Data);
    return out;
}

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
        path.remove_prefix(slash);
    }
    return parts;
}

}  // namespace

struct GameServiceServer::Impl {
    Impl(ServerConfig config, std::string secret, std::string redisHost, int redisPort)
        : config(std::move(config)),
          tokens(std::move(secret), std::chrono::seconds(this->config.TokenLifetimeSeconds)),
          redis(std::move(redisHost), redisPort),
          boards(redis, this->config),
          saves(redis),
          devices(redis) {}

    ServerConfig config;
    SessionTokens tokens;
    RedisPool redis;
    LeaderboardStore boards;
    SaveStore saves;
    DeviceRegistry devices;
    httplib::Server http;

    void Handle(const httplib::Request& request, httplib::Response& response);
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    Session Authenticate(const httplib::Request& request);
    // The session of a call on the player's own data; someone else's player id is refused.
    Session Owner(const httplib::Request& request, std::string_view pathPlayer);

    json SignInDevice(const httplib::Request& request);
    json Refresh(const httplib::Request& request);
    json SubmitScore(const httplib::Request& request, const Session& session, const std::string& board);
    json LoadPage(const httplib::Request& request, const Session& session, const std::string& board, bool fromTop);
    json ReadSave(const Session& session, const std::string& name);
    json CommitSave(const httplib::Request& request, const Session& session, const std::string& name);
};

Session GameServiceServer::Impl::Authenticate(const httplib::Request& request) {
    static constexpr std::string_view scheme = "Bearer ";
    const std::string& header = request.get_header_value("Authorization");
    if (header.size() <= scheme.size() || std::string_view(header).substr(0, scheme.size()) != scheme)
        throw HttpError(401, "missing bearer token");
    try {
        return tokens.Verify(std::string_view(header).substr(scheme.size()), NowMs());
    } catch (const TokenError& error) {
        throw HttpError(401, error.what());
    }
}

Session GameServiceServer::Impl::Owner(const httplib::Request& request, std::string_view pathPlayer) {
    Session session = Authenticate(request);
    if (!pathPlayer.empty() && pathPlayer != session.PlayerId)
        throw HttpError(403, "this data belongs to another player");
    return session;
}

json GameServiceServer::Impl::SignInDevice(const httplib::Request& request) {
    json body = ParseBody(request);
    const std::string& deviceId = RequireText(body, "deviceId");
    const std::string& deviceSecret = RequireText(body, "deviceSecret");
    if (!IsIdentifier(deviceId, 8, 128))
        throw HttpError(400, "\"deviceId\" must be 8 to 128 letters, digits, '.', '_' or '-'");
    bool printable = std::all_of(deviceSecret.begin(), deviceSecret.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (deviceSecret.size() < 16 || deviceSecret.size() > 256 || !printable)
        throw HttpError(400, "\"deviceSecret\" must be 16 to 256 printable characters");
    std::string name(DefaultName);
    if (body.contains("name")) {
        name = RequireText(body, "name");
        if (name.empty()) name = DefaultName;
        if (name.size() > MaxNameBytes || !IsDisplayText(name))
            throw HttpError(400, "\"name\" must be at most 64 bytes of text without control characters");
    }
    std::int64_t now = NowMs();
    std::string playerId =
        devices.SignIn(RequestLimit::ForDevice(deviceId, config.SignInsPerMinute), deviceId, deviceSecret, now);
    return {{"token", tokens.Issue(playerId, name, now)},
            {"playerId", playerId},
            {"expiresIn", tokens.Lifetime().count()}};
}

json GameServiceServer::Impl::Refresh(const httplib::Request& request) {
    Session session = Owner(request, {});
    static const RedisScript countScript(LuaScripts::CountRequest);
    RequestLimit::ForPlayer(session.PlayerId, config.RequestsPerMinute).Eval(*redis.Acquire(), countScript, {}, {});
    return {{"token", tokens.Issue(session.PlayerId, session.Name, NowMs())},
            {"playerId", session.PlayerId},
            {"expiresIn", tokens.Lifetime().count()}};
}

json GameServiceServer::Impl::SubmitScore(const httplib::Request& request, const Session& session,
                                          const std::string& board) {
    auto limits = config.LimitsFor(board);
    if (!limits) throw HttpError(404, "no leaderboard \"" + board + "\"");
    json body = ParseBody(request);
    std::int64_t value = RequireInteger(body, "value", INT64_MIN, INT64_MAX);
    const std::string& submissionId = RequireText(body, "submissionId");
    if (!IsIdentifier(submissionId, 1, 64))
        throw HttpError(400, "\"submissionId\" must be 1 to 64 letters, digits, '.', '_' or '-'");
    SubmitResult result = boards.Submit(RequestLimit::ForBoard(board, session.PlayerId, config.RequestsPerMinute),
                                        board, *limits, session.PlayerId, session.Name, value, submissionId);
    return {{"best", result.Best}, {"improved", result.Improved}, {"replayed", result.Replayed}};
}

json GameServiceServer::Impl::LoadPage(const httplib::Request& request, const Session& session,
                                       const std::string& board, bool fromTop) {
    if (!config.LimitsFor(board)) throw HttpError(404, "no leaderboard \"" + board + "\"");
    int rows = 1;
    if (request.has_param("rows")) {
        std::string text = request.get_param_value("rows");
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rows);
        if (error != std::errc() || end != text.data() + text.size() || rows < 1 || rows > MaxRows)
            throw HttpError(400, "\"rows\" must be an integer from 1 to " + std::to_string(MaxRows));
    }
    BoardPage page = boards.Page(RequestLimit::ForBoard(board, session.PlayerId, config.RequestsPerMinute), board,
                                 session.PlayerId, rows, fromTop);
    json entries = json::array();
    for (const auto& entry : page.Entries)
        entries.push_back(
            {{"playerId", entry.PlayerId}, {"name", entry.Name}, {"rank", entry.Rank}, {"value", entry.Value}});
    json player = page.Player ? json{{"rank", page.Player->Rank}, {"value", page.Player->Value}} : json(nullptr);
    return {{"count", page.Count}, {"player", player}, {"entries", entries}};
}

json GameServiceServer::Impl::ReadSave(const Session& session, const std::string& name) {
    auto save = saves.Read(RequestLimit::ForPlayer(session.PlayerId, config.RequestsPerMinute), session.PlayerId, name);
    if (!save) throw HttpError(404, "no saved game \"" + name + "\"");
    return SaveJson(name, *save, true);
}

json GameServiceServer::Impl::CommitSave(const httplib::Request& request, const Session& session,
                                         const std::string& name) {
    json body = ParseBody(request);
    auto data = Base64::Decode(RequireText(body, "data"));
    if (!data) throw HttpError(400, "\"data\" must be base64");
    std::int64_t played = RequireInteger(body, "playedTimeMs", 0, MaxPlayedTimeMs);
    std::int64_t version = RequireInteger(body, "version", 0, MaxPlayedTimeMs);
    std::string description;
    if (body.contains("description")) {
        description = RequireText(body, "description");
        if (description.size() > MaxDescriptionBytes || !IsDisplayText(description))
            throw HttpError(400, "\"description\" must be at most 1000 bytes of text without control characters");
    }
    CommitResult result = saves.Commit(RequestLimit::ForPlayer(session.PlayerId, config.RequestsPerMinute),
                                       session.PlayerId, name, version, played, description, *data);
    if (!result.Committed)
        throw HttpError(409, "another device committed a copy with a longer played time",
                        {{"current", SaveJson(name, result.Current, true)}});
    return SaveJson(name, result.Current, false);
}

void GameServiceServer::Impl::Dispatch(const httplib::Request& request, httplib::Response& response) {
    auto parts = SplitPath(request.path);
    const std::string& method = request.method;
    auto is = [&](std::initializer_list<std::string_view> shape) {
        if (parts.size() != shape.size()) return false;
        std::size_t i = 0;
        for (auto piece : shape) {
            if (!piece.empty() && parts[i] != piece) return false;
            ++i;
        }
        return true;
    };
    auto reply = [&](const json& body) { response.set_content(body.dump(), "application/json"); };
    auto boardAt = [&](std::size_t i) {
        if (!IsIdentifier(parts[i], 1, 64)) throw HttpError(404, "no such leaderboard");
        return std::string(parts[i]);
    };
    auto saveAt = [&](std::size_t i) {
        if (!IsIdentifier(parts[i], 1, 100, true)) throw HttpError(404, "no such saved game");
        return std::string(parts[i]);
    };
    auto saveCall = [&](std::string_view pathPlayer, std::size_t nameIndex) {
        if (method != "GET" && method != "PUT") throw HttpError(404, "no such route");
        Session session = Owner(request, pathPlayer);
        std::string name = saveAt(nameIndex);
        reply(method == "GET" ? ReadSave(session, name) : CommitSave(request, session, name));
    };

    if (parts.empty() || parts[0] != "v1") throw HttpError(404, "no such route");
    if (method == "POST" && is({"v1", "auth", "device"})) return reply(SignInDevice(request));
    if (method == "POST" && is({"v1", "auth", "refresh"})) return reply(Refresh(request));
    if (method == "POST" && is({"v1", "leaderboards", "", "scores"})) {
        Session session = Owner(request, {});
        return reply(SubmitScore(request, session, boardAt(2)));
    }
    if (method == "POST" && is({"v1", "players", "", "leaderboards", "", "scores"})) {
        Session session = Owner(request, parts[2]);
        return reply(SubmitScore(request, session, boardAt(4)));
    }
    if (method == "GET" && (is({"v1", "leaderboards", "", "around-me"}) || is({"v1", "leaderboards", "", "top"}))) {
        Session session = Owner(request, {});
        return reply(LoadPage(request, session, boardAt(2), parts[3] == "top"));
    }
    if (is({"v1", "saves", ""})) return saveCall({}, 2);
    if (is({"v1", "players", "", "saves", ""})) return saveCall(parts[2], 4);
    throw HttpError(404, "no such route");
}

void GameServiceServer::Impl::Handle(const httplib::Request& request, httplib::Response& response) {
    try {
        Dispatch(request, response);
        response.status = 200;
    } catch (const HttpError& error) {
        json body = error.Extra().is_object() ? error.Extra() : json::object();
        body["error"] = error.what();
        response.status = error.Status();
        if (error.Status() == 401) response.set_header("WWW-Authenticate", "Bearer");
        if (auto wait = body.find("retryAfterSeconds"); wait != body.end())
            response.set_header("Retry-After", std::to_string(wait->get<std::int64_t>()));
        response.set_content(body.dump(), "application/json");
    } catch (const RedisError& error) {
        ServerLog::Warning(std::string("storage unavailable: ") + error.what());
        response.status = 503;
        response.set_content(json{{"error", "storage unavailable"}}.dump(), "application/json");
    } catch (const std::exception& error) {
        ServerLog::Exception(std::string("request failed: ") + error.what());
        response.status = 500;
        response.set_content(json{{"error", "internal error"}}.dump(), "application/json");
    } catch (...) {
        ServerLog::Exception("request failed");
        response.status = 500;
        response.set_content(json{{"error", "internal error"}}.dump(), "application/json");
    }
}

GameServiceServer::GameServiceServer(ServerConfig config, std::string secret, std::string redisHost, int redisPort)
    : impl(std::make_unique<Impl>(std::move(config), std::move(secret), std::move(redisHost), redisPort)) {
    auto& http = impl->http;
    int threads = impl->config.Threads > 0
                      ? impl->config.Threads
                      : static_cast<int>(std::max(8u, std::thread::hardware_concurrency()));
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(1'000'000);
    http.set_keep_alive_timeout(5);
    http.set_read_timeout(5);
    http.set_write_timeout(5);
    http.set_payload_max_length(impl->config.MaxBodyBytes);
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // Errors the HTTP layer raises itself (oversized or malformed requests) get the same body shape.
        if (!response.body.empty()) return;
        std::string reason = response.status == 413   ? "request body too large"
                             : response.status == 404 ? "no such route"
                                                      : "bad request";
        response.set_content(json{{"error", reason}}.dump(), "application/json");
    });
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        impl->Handle(request, response);
    };
    http.Get(".*", handler);
    http.Post(".*", handler);
    http.Put(".*", handler);
    http.Delete(".*", handler);
    http.Patch(".*", handler);
}

GameServiceServer::~GameServiceServer() = default;

void GameServiceServer::Prepare() {
    auto connection = impl->redis.Acquire();
    connection->Command({"PING"});
    for (const char* text : {LuaScripts::SubmitScore, LuaScripts::AroundPlayer, LuaScripts::CommitSave,
                             LuaScripts::ReadSave, LuaScripts::SignInDevice, LuaScripts::CountRequest})
        connection->Command({"SCRIPT", "LOAD", text});
}

int GameServiceServer::Bind(const std::string& host, int port) {
    int bound = port == 0 ? impl->http.bind_to_any_port(host) : (impl->http.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    return bound;
}

void GameServiceServer::Run() {
    impl->http.listen_after_bind();
}

void GameServiceServer::Stop() {
    impl->http.stop();
}

}  // namespace Gamed
