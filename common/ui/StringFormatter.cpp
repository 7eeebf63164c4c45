/*
 * Turns seconds or a tick count into text. The overloads taking seconds round to milliseconds,
 * pick a pattern from the size of the result and pass both to the overload that interprets
 * patterns. That one splits the absolute tick count into units, then walks the pattern left to
 * right and appends the text for each piece.
 */
#include "common/ui/StringFormatter.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Assets::Common::Scripts::Helpers {

namespace {

constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

// minDigits pads but does not cut: 7 with two digits gives 07, while 123 stays 123.
void AppendNumber(std::string& out, std::int64_t value, std::size_t minDigits) {
    std::string digits = std::to_string(value);
    if (digits.size() < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

} // namespace

StringFormatter::TimeSpan StringFormatter::FromSeconds(double seconds) {
    const double milliseconds = std::round(seconds * 1000.0); // std::round: halves away from zero
    // The negated test also rejects NaN, and the limit keeps the multiplication below within 64
    // bits: 9.2e14 times 10,000 is 9.2e18, just under the maximum of about 9.22e18.
    if (!(std::fabs(milliseconds) < 9.2e14)) throw std::out_of_range("time span out of range");
    return TimeSpan(static_cast<std::int64_t>(milliseconds) * 10'000);
}

std::string StringFormatter::FormatTime(float time) { return FormatTime(static_cast<double>(time), false); }

std::string StringFormatter::FormatTime(double time, bool hideSecondPart) {
    // Units are chosen after rounding, so 59.9996 seconds counts as a full minute and reads 01:00.
    const TimeSpan span = FromSeconds(time);
    const std::int64_t totalHours = span.count() / TicksPerHour;
    const std::int64_t totalMinutes = span.count() / TicksPerMinute;
    if (!hideSecondPart) return FormatTime(span, totalHours > 0 ? "hh\\:mm" : "mm\\:ss");
    if (totalHours > 0) return FormatTime(span, "%h") + "h";
    if (totalMinutes > 0) return FormatTime(span, "%m") + "m";
    return FormatTime(span, "%s") + "s";
}

std::string StringFormatter::FormatTime(TimeSpan timeSpan, std::string_view format) {
    const std::int64_t ticks = timeSpan.count();
    // Negating in unsigned arithmetic avoids overflow for the smallest int64, which has no
    // positive counterpart.
    const std::uint64_t magnitude =
        ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    const auto days = static_cast<std::int64_t>(magnitude / TicksPerDay);
    const auto hours = static_cast<std::int64_t>(magnitude % TicksPerDay / TicksPerHour);
    const auto minutes = static_cast<std::int64_t>(magnitude % TicksPerHour / TicksPerMinute);
    const auto seconds = static_cast<std::int64_t>(magnitude % TicksPerMinute / TicksPerSecond);
    const auto fraction = static_cast<std::int64_t>(magnitude % TicksPerSecond);
    // Throws on every call, so the cases below need no exit after it.
    const auto bad = [&](const char* why) {
        throw std::invalid_argument("bad time span format \"" + std::string(format) + "\": " + why);
    };
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // Counts the characters this round consumes; a repeated letter sets the width, and the
        // cases for %, backslash and quotes replace the count.
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        switch (c) {
        case 'd':
            if (run > 8) bad("too many d");
            AppendNumber(out, days, run);
            break;
        case 'h':
        case 'm':
        case 's': {
            if (run > 2) bad("too many h, m or s");
            AppendNumber(out, c == 'h' ? hours : c == 'm' ? minutes : seconds, run);
            break;
        }
        case 'f':
        case 'F': {
            if (run > 7) bad("too many f");
            std::string digits = std::to_string(fraction);
            // Leading zeros restore the place value before cutting: 50 ms is 500000 ticks, padded
            // to 0500000, so ff gives 05. Digits are cut, not rounded.
            digits.insert(0, 7 - digits.size(), '0');
            digits.resize(run);
            if (c == 'F')
                while (!digits.empty() && digits.back() == '0') digits.pop_back();
            out += digits;
            break;
        }
        case '%':
            if (i + 1 >= format.size() || format[i + 1] == '%') bad("a % without a specifier");
            run = 1; // the next specifier stands alone
            break;
        case '\\':
            if (i + 1 >= format.size()) bad("a backslash at the end");
            out += format[i + 1];
            run = 2;
            break;
        case '\'':
        case '"': {
            // Only the same quote character closes the literal, so the other kind and backslashes
            // inside it are copied as they are.
            const std::size_t close = format.find(c, i + 1);
            if (close == std::string_view::npos) bad("an unclosed quote");
            out.append(format.substr(i + 1, close - i - 1));
            run = close - i + 1;
            break;
        }
        default: bad("a character that is neither a specifier nor escaped");
        }
        i += run;
    }
    return out;
}

} // namespace Assets::Common::Scripts::Helpers
