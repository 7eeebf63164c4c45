#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace Assets::Common::Scripts::Helpers {

// Time texts for counters and timers.
class StringFormatter {
public:
    // 100-nanosecond ticks, like the platform's time span.
    using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

    StringFormatter() = delete;

    static std::string FormatTime(float time);
    // "hh:mm" from one hour on, "mm:ss" below; or the largest non-zero unit alone ("1h", "2m",
    // "59s") when hideSecondPart. Days are never shown; a negative time shows no sign.
    static std::string FormatTime(double time, bool hideSecondPart);
    // Custom time-span format: "d", "h"/"hh", "m"/"mm", "s"/"ss", "f"… and "F"… fractions, "%"
    // before a single specifier, backslash escapes and quoted literals. std::invalid_argument on
    // any other character.
    static std::string FormatTime(TimeSpan timeSpan, std::string_view format);

    // Seconds to a time span rounded to whole milliseconds, halves away from zero.
    static TimeSpan FromSeconds(double seconds);
};

} // namespace Assets::Common::Scripts::Helpers
