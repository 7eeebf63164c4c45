/*
 * Adds one process-wide correction in minutes to the device's UTC clock, an empty correction
 * counting as zero.
 */
#include "common/services/DateTimeHelper.h"

namespace Assets::Common::Scripts::Helpers {

namespace {

// Being a function-local static, it is constructed at its first use.
std::optional<double>& Correction() {
    static std::optional<double> minutes;
    return minutes;
}

} // namespace

Models::DateTimeOffset DateTimeHelper::GetRealUtcTime() {
    return Models::DateTimeOffset::UtcNow().AddMinutes(Correction().value_or(0.0));
}

std::optional<double> DateTimeHelper::MinutesDeltaWithRealTime() { return Correction(); }

void DateTimeHelper::SetMinutesDeltaWithRealTime(std::optional<double> minutes) { Correction() = minutes; }

} // namespace Assets::Common::Scripts::Helpers
