#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace Sdk::GameServices {

enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };

// Which copy survives when an open finds copies that were written from stale handles.
enum class ConflictResolutionStrategy { UseLongestPlaytime, UseMostRecentlySaved, UseOriginal };

// A saved game as the service describes it. Only an open handle may be read or committed.
struct SavedGameMetadata {
    std::string Filename;
    std::chrono::milliseconds TotalTimePlayed{0};
    std::chrono::system_clock::time_point LastModifiedTimestamp{};
    std::string Description;
    bool IsOpen = false;
    std::int64_t Version = 0; // the copy this handle was opened on

    // Text form for logs.
    std::string ToString() const;
};

// The fields a commit changes; an empty field keeps the stored value.
struct SavedGameMetadataUpdate {
    std::optional<std::chrono::milliseconds> PlayedTime;
    std::optional<std::string> Description;
};

} // namespace Sdk::GameServices
