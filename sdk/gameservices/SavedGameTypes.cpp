/*
 * Formats a saved game's metadata as one line of log text, with its modification time in UTC.
 */
#include "sdk/gameservices/SavedGameTypes.h"

#include <ctime>
#include <sstream>

namespace Sdk::GameServices {

std::string SavedGameMetadata::ToString() const {
    const auto seconds = std::chrono::system_clock::to_time_t(LastModifiedTimestamp);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // A four-digit year needs 20 characters and the terminator, so 32 leaves room.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    std::ostringstream text;
    text << "[SavedGame name=" << Filename << " played=" << TotalTimePlayed.count() << "ms modified=" << stamp
         << " version=" << Version << (IsOpen ? " open" : " closed") << "]";
    return text.str();
}

} // namespace Sdk::GameServices
