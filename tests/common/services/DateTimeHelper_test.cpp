/*
 * Checks that the corrected clock is the device UTC clock plus an optional number of minutes. Each
 * test reads the device clock before and after the call and requires the result to lie between the
 * two readings, so no exact time is needed. The correction is static state shared by the tests, so
 * a test that sets it must also clear it.
 */
#include "common/services/DateTimeHelper.h"

#include <gtest/gtest.h>

using Assets::Common::Scripts::Helpers::DateTimeHelper;
using Assets::Common::Scripts::Models::DateTimeOffset;

namespace Assets::Common::Scripts::Helpers {
struct DateTimeHelperTestAccess {
    static void Set(std::optional<double> minutes) { DateTimeHelper::SetMinutesDeltaWithRealTime(minutes); }
};
} // namespace Assets::Common::Scripts::Helpers

using Assets::Common::Scripts::Helpers::DateTimeHelperTestAccess;

TEST(DateTimeHelper, WithoutACorrectionIsTheDeviceUtcClock) {
    EXPECT_FALSE(DateTimeHelper::MinutesDeltaWithRealTime().has_value());
    const DateTimeOffset before = DateTimeOffset::UtcNow();
    const DateTimeOffset now = DateTimeHelper::GetRealUtcTime();
    const DateTimeOffset after = DateTimeOffset::UtcNow();
    EXPECT_EQ(now.OffsetMinutes(), 0);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(DateTimeHelper, AddsAFractionalCorrection) {
    DateTimeHelperTestAccess::Set(1.5);
    const DateTimeOffset before = DateTimeOffset::UtcNow();
    const DateTimeOffset now = DateTimeHelper::GetRealUtcTime();
    const DateTimeOffset after = DateTimeOffset::UtcNow();
    // Cleared before the expectations, because the other test requires that no correction is set.
    DateTimeHelperTestAccess::Set(std::nullopt);
    // 1.5 minutes is 90 seconds; a correction cut to whole minutes would add 60 and miss the lower
    // bound.
    const std::int64_t ninetySeconds = 90 * DateTimeOffset::TicksPerSecond;
    EXPECT_GE(now.UtcTicks(), before.UtcTicks() + ninetySeconds);
    EXPECT_LE(now.UtcTicks(), after.UtcTicks() + ninetySeconds);
    EXPECT_EQ(now.OffsetMinutes(), 0);
}
