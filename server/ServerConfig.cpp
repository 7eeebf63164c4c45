/*
 * Turns the JSON settings into a ServerConfig and answers which limits apply to a board. Load
 * reads the file and hands its text to Parse, which starts from the defaults, replaces the fields
 * that are present and checks types, ranges and a few rules between fields. The first violation
 * throws, so a caller gets a complete configuration or none. The board queries afterwards only
 * read the resulting Boards map and request limits.
 */
#include "server/ServerConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace Gamed {

namespace {

// Both bounds are inclusive. A missing field gives the fallback without a range check, while a
// field set to null counts as present and is refused, as is 5.0, which JSON parsing holds as a
// floating-point number.
std::int64_t Integer(const nlohmann::json& object, const char* field, std::int64_t fallback, std::int64_t low,
                     std::int64_t high) {
    if (!object.contains(field)) return fallback;
    const auto& value = object[field];
    if (!value.is_number_integer())
        throw std::runtime_error(std::string("config: \"") + field + "\" must be an integer");
    // The parser keeps a number from 2^63 up to 2^64 - 1 as unsigned, and it turns negative here.
    // The low bounds passed in this file are all 0 or more, so the range check then refuses it.
    std::int64_t n = value.get<std::int64_t>();
    if (n < low || n > high)
        throw std::runtime_error(std::string("config: \"") + field + "\" must be between " + std::to_string(low) +
                                 " and " + std::to_string(high));
    return n;
}

// A misspelt field would otherwise leave its default in force without a word.
void RefuseUnknown(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                   const std::string& where) {
    // The prefix in where tells a board's field from a top-level one in the message; it is empty
    // for the root object.
    for (const auto& item : object.items())
        if (std::find(known.begin(), known.end(), item.key()) == known.end())
            throw std::runtime_error("config: " + where + "unknown field \"" + item.key() + "\"");
}

// Only the JSON literals true and false pass; 0, 1 and "true" are refused.
bool Boolean(const nlohmann::json& object, const char* field, bool fallback, const std::string& where = {}) {
    if (!object.contains(field)) return fallback;
    if (!object[field].is_boolean())
        throw std::runtime_error("config: " + where + "\"" + field + "\" must be true or false");
    return object[field].get<bool>();
}

// "line L, column C" of a byte offset into the text, both from 1 (the column counts bytes).
std::string Position(const std::string& text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < std::min(offset, text.size()); ++i) {
        column = text[i] == '\n' ? 1 : column + 1;
        line += text[i] == '\n' ? 1 : 0;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

BoardLimits ParseLimits(const std::string& board, const nlohmann::json& object) {
    if (!object.is_object()) throw std::runtime_error("config: board \"" + board + "\" must be an object");
    RefuseUnknown(object, {"limitRise", "pointsPerAd", "adsPerMinute", "burstAds"}, "board \"" + board + "\": ");
    // Fields the board leaves out take the defaults of BoardLimits, so an empty object is a valid
    // entry.
    BoardLimits defaults;
    bool limitRise = Boolean(object, "limitRise", defaults.LimitRise, "board \"" + board + "\": ");
    // The values follow the declaration order of BoardLimits. Each factor is at most 1,000,000, so
    // the product checked below stays within 10^12 and cannot overflow 64 bits. With 1,000,000
    // points per ad, a burst of 4,294 passes and 4,295 is refused.
    BoardLimits limits{
        limitRise,
        Integer(object, "pointsPerAd", defaults.PointsPerAd, 1, 1'000'000),
        Integer(object, "adsPerMinute", defaults.AdsPerMinute, 1, 1'000'000),
        Integer(object, "burstAds", defaults.BurstAds, 1, 1'000'000),
    };
    // Scripts hold the largest allowed rise in 32 bits.
    if (limits.PointsPerAd * limits.BurstAds >= (std::int64_t{1} << 32))
        throw std::runtime_error("config: board \"" + board + "\": pointsPerAd * burstAds must stay below 2^32");
    return limits;
}

} // namespace

// A board's own entry wins as a whole: fields it leaves out come from the BoardLimits defaults,
// not from the "*" entry.
std::optional<BoardLimits> ServerConfig::LimitsFor(std::string_view board) const {
    if (auto it = Boards.find(board); it != Boards.end()) return it->second;
    if (auto it = Boards.find("*"); it != Boards.end()) return it->second;
    return std::nullopt;
}

// False also for a board that does not exist at all, so this does not replace a check with
// LimitsFor.
bool ServerConfig::IsWildcard(std::string_view board) const { return !Boards.contains(board) && Boards.contains("*"); }

bool ServerConfig::BoardsCanExceedPlayerLimit() const {
    // "*" admits any number of board ids, so the sum has no bound. Otherwise every listed board is
    // taken at its full rate: at the default 120 and 240, two boards just reach the player limit
    // and give false, three give 360 and true.
    return Boards.contains("*") ||
           static_cast<std::int64_t>(Boards.size()) * RequestsPerMinute > BoardRequestsPerMinute;
}

ServerConfig ServerConfig::Parse(const std::string& jsonText) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::parse_error& error) {
        // error.byte is 1-based: the byte at which the parser gave up.
        std::string what = error.what();
        // The library's message opens with its own error id and position. Keeping what follows the
        // last ": " avoids giving the position twice; a message without that separator is used
        // whole.
        std::size_t detail = what.rfind(": ");
        throw std::runtime_error("config: " + Position(jsonText, error.byte == 0 ? 0 : error.byte - 1) + ": " +
                                 (detail == std::string::npos ? what : what.substr(detail + 2)));
    }
    // Valid JSON such as [] or 5 gets this far and has to be stopped before fields are looked up
    // by name.
    if (!root.is_object()) throw std::runtime_error("config: the file must hold one JSON object");
    // A field read below must be listed here too, or a file that sets it is refused.
    RefuseUnknown(root,
                  {"tokenTtlSeconds",
                   "maxBodyBytes",
                   "requestsPerMinute",
                   "boardRequestsPerMinute",
                   "signInsPerMinute",
                   "signInFailuresPerMinute",
                   "newAccountsPerAddressPerHour",
                   "newAccountsPerMinute",
                   "unscoredAccountTtlSeconds",
                   "trustProxyHeader",
                   "submissionIdTtlSeconds",
                   "wildcardBoardTtlSeconds",
                   "threads",
                   "writeReplicas",
                   "writeReplicaTimeoutMs",
                   "maxConnections",
                   "maxConnectionsPerAddress",
                   "bodyMemoryBytes",
                   "answerMemoryBytes",
                   "idleTimeoutMs",
                   "headerTimeoutMs",
                   "minBodyBytesPerSecond",
                   "stopGraceMs",
                   "fileCacheBytes",
                   "accessLog",
                   "accessLogSuccessPercent",
                   "metricsListen",
                   "webRoot",
                   "boards"},
                  "");
    // Each read below passes the field's current value as the fallback, so the defaults are stated
    // in the struct alone.
    ServerConfig config;
    config.TokenLifetimeSeconds = Integer(root, "tokenTtlSeconds", config.TokenLifetimeSeconds, 60, 30 * 24 * 3600);
    config.MaxBodyBytes = static_cast<std::size_t>(
        Integer(root, "maxBodyBytes", static_cast<std::int64_t>(config.MaxBodyBytes), 1024, 64 * 1024 * 1024));
    config.RequestsPerMinute = Integer(root, "requestsPerMinute", config.RequestsPerMinute, 1, 100'000'000);
    config.BoardRequestsPerMinute =
        Integer(root, "boardRequestsPerMinute", config.BoardRequestsPerMinute, 1, 100'000'000);
    config.SignInsPerMinute = Integer(root, "signInsPerMinute", config.SignInsPerMinute, 1, 100'000'000);
    config.SignInFailuresPerMinute =
        Integer(root, "signInFailuresPerMinute", config.SignInFailuresPerMinute, 1, 100'000'000);
    config.NewAccountsPerAddressPerHour =
        Integer(root, "newAccountsPerAddressPerHour", config.NewAccountsPerAddressPerHour, 1, 100'000'000);
    config.NewAccountsPerMinute = Integer(root, "newAccountsPerMinute", config.NewAccountsPerMinute, 1, 100'000'000);
    // Ten years is 315,360,000 seconds, which still fits the int this product is computed in.
    config.UnscoredAccountLifetimeSeconds =
        Integer(root, "unscoredAccountTtlSeconds", config.UnscoredAccountLifetimeSeconds, 60, 10 * 365 * 24 * 3600);
    // Compares the final values, whether set or default. The default of 30 days equals the longest
    // token lifetime accepted above, so only a file that sets unscoredAccountTtlSeconds can fail
    // here: 1800 does with the default token lifetime of 3600.
    if (config.UnscoredAccountLifetimeSeconds < config.TokenLifetimeSeconds)
        throw std::runtime_error("config: \"unscoredAccountTtlSeconds\" must be at least \"tokenTtlSeconds\"");
    config.TrustProxyHeader = Boolean(root, "trustProxyHeader", config.TrustProxyHeader);
    config.SubmissionIdLifetimeSeconds =
        Integer(root, "submissionIdTtlSeconds", config.SubmissionIdLifetimeSeconds, 60, 365 * 24 * 3600);
    config.WildcardBoardLifetimeSeconds =
        Integer(root, "wildcardBoardTtlSeconds", config.WildcardBoardLifetimeSeconds, 60, 10 * 365 * 24 * 3600);
    // Zero is stored as it is; the choice of a thread count for it is not made here.
    config.Threads = static_cast<int>(Integer(root, "threads", config.Threads, 0, 1024));
    config.WriteReplicas = static_cast<int>(Integer(root, "writeReplicas", config.WriteReplicas, 0, 16));
    // Below the 2 s a Redis reply may take, so a slow replica reads as unreplicated, not as a dead master.
    config.WriteReplicaTimeoutMs = Integer(root, "writeReplicaTimeoutMs", config.WriteReplicaTimeoutMs, 1, 1500);
    // Low bounds must not be negative, since the result is cast to an unsigned size.
    auto size = [&root](const char* field, std::size_t fallback, std::int64_t low, std::int64_t high) {
        return static_cast<std::size_t>(Integer(root, field, static_cast<std::int64_t>(fallback), low, high));
    };
    config.MaxConnections = size("maxConnections", config.MaxConnections, 1, 10'000'000);
    config.MaxConnectionsPerAddress = size("maxConnectionsPerAddress", config.MaxConnectionsPerAddress, 0, 10'000'000);
    config.BodyMemoryBytes = size("bodyMemoryBytes", config.BodyMemoryBytes, 1024, std::int64_t{1} << 40);
    config.AnswerMemoryBytes = size("answerMemoryBytes", config.AnswerMemoryBytes, 1024, std::int64_t{1} << 40);
    // A body of the largest accepted size has to fit the memory set aside for bodies. With the
    // default maxBodyBytes of 5 MiB, a bodyMemoryBytes of 1 MiB is refused.
    if (config.BodyMemoryBytes < config.MaxBodyBytes)
        throw std::runtime_error("config: \"bodyMemoryBytes\" must be at least \"maxBodyBytes\"");
    config.IdleTimeoutMs = Integer(root, "idleTimeoutMs", config.IdleTimeoutMs, 100, 3'600'000);
    config.HeaderTimeoutMs = Integer(root, "headerTimeoutMs", config.HeaderTimeoutMs, 100, 3'600'000);
    config.MinBodyBytesPerSecond = size("minBodyBytesPerSecond", config.MinBodyBytesPerSecond, 1, 1'000'000'000);
    config.StopGraceMs = Integer(root, "stopGraceMs", config.StopGraceMs, 0, 60'000);
    config.FileCacheBytes = size("fileCacheBytes", config.FileCacheBytes, 0, std::int64_t{1} << 40);
    // A missing field leaves out untouched, while an empty string is accepted and stored. Only the
    // type is checked, not whether the path or address is usable.
    auto text = [&root](const char* field, std::string& out) {
        if (!root.contains(field)) return;
        if (!root[field].is_string())
            throw std::runtime_error(std::string("config: \"") + field + "\" must be a string");
        out = root[field].get<std::string>();
    };
    text("accessLog", config.AccessLog);
    config.AccessLogSuccessPercent =
        static_cast<int>(Integer(root, "accessLogSuccessPercent", config.AccessLogSuccessPercent, 0, 100));
    text("metricsListen", config.MetricsListen);
    if (root.contains("webRoot")) {
        if (!root["webRoot"].is_string()) throw std::runtime_error("config: \"webRoot\" must be a folder's path");
        config.WebRoot = root["webRoot"].get<std::string>();
    }
    if (root.contains("boards")) {
        const auto& boards = root["boards"];
        if (!boards.is_object()) throw std::runtime_error("config: \"boards\" must be an object");
        // The listed boards replace the built-in one instead of joining it. An empty object
        // therefore leaves no board at all, and LimitsFor then returns nothing for any id; leaving
        // "boards" out keeps the built-in board.
        config.Boards.clear();
        for (const auto& [board, limits] : boards.items()) config.Boards.emplace(board, ParseLimits(board, limits));
    }
    return config;
}

ServerConfig ServerConfig::Load(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("config: cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

} // namespace Gamed
