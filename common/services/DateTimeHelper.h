#pragma once

#include "common/persistence/DateTimeOffset.h"

#include <optional>
#include <string_view>

namespace Assets::Common::Scripts::Helpers {

// The game's real UTC time: the device's UTC clock plus an optional correction in minutes.
// The correction would come from a world-time service; this build never fetches it, so it stays
// empty and the device clock is used as it is.
class DateTimeHelper {
public:
    // The world-time endpoint's path; its host would be a setting of the fetch.
    static constexpr std::string_view Url = "/api/timezone/Europe/London";

    DateTimeHelper() = delete;

    // Offset 0; sub-minute parts of the correction count.
    static Models::DateTimeOffset GetRealUtcTime();
    static std::optional<double> MinutesDeltaWithRealTime();

private:
    friend struct DateTimeHelperTestAccess;
    static void SetMinutesDeltaWithRealTime(std::optional<double> minutes);
};

} // namespace Assets::Common::Scripts::Helpers
