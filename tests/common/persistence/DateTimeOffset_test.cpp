/*
 * Checks DateTimeOffset's text form in both directions and the limits of its constructor and
 * parser. A value is a count of 100 ns ticks in UTC plus an offset in minutes; the text shows
 * local time.
 */
#include "common/persistence/DateTimeOffset.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Assets::Common::Scripts::Models::DateTimeOffset;

TEST(DateTimeOffset, WritesAndReadsTheRoundTripForm) {
    struct Case {
        std::int64_t utcTicks;
        std::int16_t offset;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0001-01-01T00:00:00.0000000+00:00"},
        {638396640000000000, 0, "2024-01-01T00:00:00.0000000+00:00"},
        {638396640000000000, -210, "2023-12-31T20:30:00.0000000-03:30"},
        {638396640000000001, 840, "2024-01-01T14:00:00.0000001+14:00"},
        {DateTimeOffset::MaxTicks, 0, "9999-12-31T23:59:59.9999999+00:00"},
        {630873792000000000, 60, "2000-02-29T01:00:00.0000000+01:00"}, // leap day
    };
    for (const Case& c : cases) {
        const DateTimeOffset value(c.utcTicks, c.offset);
        EXPECT_EQ(value.ToRoundTripString(), c.text);
        EXPECT_EQ(DateTimeOffset::ParseRoundTrip(c.text), value) << c.text;
    }
    EXPECT_EQ(DateTimeOffset::ParseRoundTrip("2024-01-01T00:00:00Z"), DateTimeOffset(638396640000000000, 0));
    // Half a second is 5,000,000 ticks, so a short fraction is padded on the right.
    EXPECT_EQ(DateTimeOffset::ParseRoundTrip("2024-01-01T00:00:00.5+00:00").UtcTicks(), 638396640005000000);
}

TEST(DateTimeOffset, RefusesWhatIsOutOfRangeOrMalformed) {
    // The UTC ticks, the offset (at most 840 minutes, or 14 hours) and the resulting local time
    // are all bounded.
    EXPECT_THROW(DateTimeOffset(-1, 0), std::out_of_range);
    EXPECT_THROW(DateTimeOffset(0, 841), std::out_of_range);
    EXPECT_THROW(DateTimeOffset(0, -60), std::out_of_range) << "local time before year 1";
    EXPECT_THROW(DateTimeOffset(DateTimeOffset::MaxTicks, 60), std::out_of_range);
    for (const char* text : {"", "2024-01-01", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2024-01-01T24:00:00Z",
                             "2024-01-01T00:00:00.12345678Z", "2024-01-01T00:00:00+1:00", "2024-01-01T00:00:00+15:00",
                             "2024-01-01T00:00:00.Z", "2024-01-01T00:00:00Z junk"})
        EXPECT_THROW(DateTimeOffset::ParseRoundTrip(text), std::invalid_argument) << text;
}
