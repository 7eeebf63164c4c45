#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The game's own board; a build that gives the game another id gives it to the service too.
#ifndef BREVANTOLMIRADE_LEADERBOARD_ID
#define BREVANTOLMIRADE_LEADERBOARD_ID "CgkIlP7tq8EbEAIQAQ"
#endif

namespace Gamed {

// Plausibility of a board's scores: each watched ad adds at most PointsPerAd, ads refill at
// AdsPerMinute, and at most BurstAds of them may be banked (offline play, queued submissions).
// LimitRise false turns the check off, for boards whose scores are not ad counts.
struct BoardLimits {
    bool LimitRise = true;
    std::int64_t PointsPerAd = 2;
    std::int64_t AdsPerMinute = 4;
    std::int64_t BurstAds = 30;
};

// The service's settings, from an optional JSON file; every field has a default.
struct ServerConfig {
    std::int64_t TokenLifetimeSeconds = 3600;
    std::size_t MaxBodyBytes = 5 * 1024 * 1024; // a 3 MiB save in base64, with room
    std::int64_t RequestsPerMinute = 120;       // per player and board; per player for saves and refreshes
    std::int64_t BoardRequestsPerMinute = 240;  // per player over all boards together
    std::int64_t SignInsPerMinute = 20;         // per device and client address
    // Wrong secrets per device and client address; an address that has not failed is never refused.
    std::int64_t SignInFailuresPerMinute = 10;
    // New accounts per client address (IPv6: per /64) in an hour, and over all addresses in a minute.
    std::int64_t NewAccountsPerAddressPerHour = 20;
    std::int64_t NewAccountsPerMinute = 600;
    // An account that never scored nor saved goes this long after its last sign-in; at least the
    // token lifetime, so a revocation outlives every token it revoked.
    std::int64_t UnscoredAccountLifetimeSeconds = 30 * 24 * 3600;
    // Behind a proxy that sets X-Real-IP (deploy/nginx does), the client is the address it names;
    // otherwise the header is ignored and the client is the peer of the connection.
    bool TrustProxyHeader = false;
    std::int64_t SubmissionIdLifetimeSeconds = 7 * 24 * 3600;
    // A board reached only through "*" is dropped this long after its last score.
    std::int64_t WildcardBoardLifetimeSeconds = 30 * 24 * 3600;
    int Threads = 0; // event loops; 0: one per hardware thread, at most 4
    // The folder of the game's page, served beside the API; empty: the API only.
    std::filesystem::path WebRoot;
    // A score, save or new player is answered only once this many replicas of its master have it
    // (at most the replicas the master has; a lone Redis has none); 0 answers without waiting.
    int WriteReplicas = 1;
    // Past this the write is answered 503 (it may still have been applied on the master).
    std::int64_t WriteReplicaTimeoutMs = 500;

    // Connection policy (see HttpLimits).
    std::size_t MaxConnections = 10'000;
    // One carrier-grade NAT address can front a few hundred players, and each of them holds at most
    // one keep-alive connection, closed after idleTimeoutMs without a request.
    std::size_t MaxConnectionsPerAddress = 256;
    std::size_t BodyMemoryBytes = 256 * 1024 * 1024;
    std::size_t AnswerMemoryBytes = 256 * 1024 * 1024;
    std::int64_t IdleTimeoutMs = 5000;
    std::int64_t HeaderTimeoutMs = 10'000;
    // 128 kbit/s, below any mobile uplink still in use: a full 5 MiB body has 325 s.
    std::size_t MinBodyBytesPerSecond = 16 * 1024;
    std::int64_t StopGraceMs = 3000;
    // The page's files kept in memory, one copy shared by every answer (the page with its compressed
    // copies is a few MiB); a file that does not fit is read for each answer and counts against
    // answerMemoryBytes.
    std::size_t FileCacheBytes = 64 * 1024 * 1024;
    // One JSON line per request: "stdout", or a file's path (reopened on SIGHUP); empty: none.
    std::string AccessLog;
    // Of the successful requests, how many in each hundred get a line; every error gets one.
    int AccessLogSuccessPercent = 100;
    // HOST:PORT of /metrics, /healthz and /readyz (--metrics-listen overrides); empty: not served.
    std::string MetricsListen;

    // Board id to limits; "*" stands for any board not listed. No entry: the board does not exist.
    std::map<std::string, BoardLimits, std::less<>> Boards{{BREVANTOLMIRADE_LEADERBOARD_ID, BoardLimits{}}};

    std::optional<BoardLimits> LimitsFor(std::string_view board) const;
    // Whether the board is served only because "*" is listed.
    bool IsWildcard(std::string_view board) const;
    // Whether a player could spread requests over enough boards to pass BoardRequestsPerMinute.
    bool BoardsCanExceedPlayerLimit() const;

    // Throws std::runtime_error naming the field at fault, or the line and column of a JSON error.
    static ServerConfig Parse(const std::string& jsonText);
    static ServerConfig Load(const std::filesystem::path& path);
};

} // namespace Gamed
