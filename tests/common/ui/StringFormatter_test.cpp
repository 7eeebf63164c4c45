/*
 * Checks time formatting along two routes: plain seconds shown as the counters show them, and a
 * span built by FromSeconds and written through a custom pattern. Both end in overloads of
 * FormatTime, and a malformed pattern must throw.
 */
#include "common/ui/StringFormatter.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Assets::Common::Scripts::Helpers::StringFormatter;

TEST(StringFormatter, FormatsTimesAsTheCountersShowThem) {
    struct Case {
        double seconds;
        bool hideSecondPart;
        const char* text;
    };
    // The near-minute rows pin rounding to the millisecond: 59.9996 reads as 01:00, 59.9994 as
    // 00:59. Whole days drop out, so 90000 s (25 h) gives 01:00, and the two-part form of a
    // negative time loses its sign.
    const Case cases[] = {
        {75, false, "01:15"},      {3725, false, "01:02"},    {3725, true, "1h"},    {75, true, "1m"},
        {59, true, "59s"},         {59.9996, false, "01:00"}, {0, false, "00:00"},   {0.4, true, "0s"},
        {90000, false, "01:00"},   {90000, true, "1h"},       {-75, false, "01:15"}, {-3725, true, "5s"},
        {59.9994, false, "00:59"}, {0.0005, false, "00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringFormatter::FormatTime(c.seconds, c.hideSecondPart), c.text)
            << c.seconds << " " << c.hideSecondPart;
    EXPECT_EQ(StringFormatter::FormatTime(75.0f), "01:15");
}

TEST(StringFormatter, FormatsTimeSpansInTheCustomPatternLanguage) {
    const auto span = StringFormatter::FromSeconds(2 * 86400 + 3 * 3600 + 4 * 60 + 5.25);
    EXPECT_EQ(StringFormatter::FormatTime(span, "d\\.hh\\:mm\\:ss\\.ff"), "2.03:04:05.25");
    EXPECT_EQ(StringFormatter::FormatTime(span, "%h"), "3");
    EXPECT_EQ(StringFormatter::FormatTime(span, "h' hours 'm"), "3 hours 4");
    EXPECT_EQ(StringFormatter::FormatTime(span, "ss\\.FFF"), "05.25");
    for (const char* bad : {"hh:mm", "hhh", "x", "'open", "\\", "%"})
        EXPECT_THROW(StringFormatter::FormatTime(span, bad), std::invalid_argument) << bad;
}
