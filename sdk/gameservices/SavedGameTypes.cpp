/*
 * Renders a saved game's metadata as one bracketed line, with play time in milliseconds and the
 * modification time in UTC.
 */
#include "sdk/gameservices/SavedGameTypes.h"

#include <ctime>

namespace Sdk::GameServices {

std::string SavedGameMetadata::ToString() const {
    const auto seconds = std::chrono::system_clock::to_time_t(LastModifiedTimestamp);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // A four-digit year needs 20 characters and the NUL.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    return "[SavedGame name=" + Filename + " played=" + std::to_string(TotalTimePlayed.count()) +
           "ms modified=" + stamp + " version=" + std::to_string(Version) + (IsOpen ? " open" : " closed") + "]";
}

} // namespace Sdk::GameServices
