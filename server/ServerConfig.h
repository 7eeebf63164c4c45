#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
    std::size_t MaxBodyBytes = 5 * 1024 * 1024;  // a 3 MiB save in base64, with room
    std::int64_t RequestsPerMinute = 120;
    std::int64_t SignInsPerMinute = 20;
    std::int64_t SubmissionIdLifetimeSeconds = 7 * 24 * 3600;
    int Threads = 0;  // event loops; 0: one per hardware thread, at most 4
    // The folder of the game's page, served beside the API; empty: the API only.
    std::filesystem::path WebRoot;
    // Board id to limits; "*" stands for any board not listed. No entry: the board does not exist.
    std::map<std::string, BoardLimits, std::less<>> Boards{{"*", BoardLimits{}}};

    std::optional<BoardLimits> LimitsFor(std::string_view board) const;

    static ServerConfig Parse(const std::string& jsonText);
    static ServerConfig Load(const std::filesystem::path& path);
};

}  // namespace Gamed
