/*
 * Turns instants into text and back and does range-checked arithmetic on them, using two date
 * conversions that count days from 0001-01-01. Formatting takes the local tick count, splits off
 * whole days for the calendar and divides the rest into clock fields. Parsing walks the text once
 * with a cursor, checks the fields, builds local ticks and subtracts the offset to get UTC. Parsed
 * and added results are built through the two-argument constructor, so its range checks apply to
 * them too.
 */
#include "common/persistence/DateTimeOffset.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Assets::Common::Scripts::Models {

namespace {

constexpr std::int64_t TicksPerDay = 24 * 60 * DateTimeOffset::TicksPerMinute;

// Days since 0001-01-01 of a proleptic Gregorian date.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls last. The count runs in 400-year eras of 146097 days. For 0001-01-01, y becomes 0,
    // doy and doe are 306, and the two constants at the end take off 306, giving day 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 719162;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Inverse of DaysFromCivil, with the same March-based year. Day 0 becomes z = 306, so yoe is 0, mp
// is 10 and d is 1; mp of 10 or more means January or February, so m is 1 and the year goes up by
// one, back to 1.
constexpr Civil CivilFromDays(std::int64_t days) {
    std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Checked at compile time: a slip in the day shift of DaysFromCivil stops the build instead of
// moving dates.
static_assert(DaysFromCivil(1, 1, 1) == 0);
static_assert(DaysFromCivil(1970, 1, 1) * TicksPerDay == DateTimeOffset::UnixEpochTicks);

// The month must be 1 to 12, since it indexes the table. February has 29 days in 2000 but 28 in
// 1900, which 100 divides and 400 does not.
constexpr unsigned DaysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

DateTimeOffset::DateTimeOffset(std::int64_t utcTicks, std::int16_t offsetMinutes)
    : utcTicks(utcTicks), offsetMinutes(offsetMinutes) {
    if (utcTicks < 0 || utcTicks > MaxTicks)
        throw std::out_of_range("date and time ticks out of range: " + std::to_string(utcTicks));
    if (offsetMinutes < -MaxOffsetMinutes || offsetMinutes > MaxOffsetMinutes)
        throw std::out_of_range("offset out of range: " + std::to_string(offsetMinutes) + " minutes");
    // The checks above bound both terms first, so this sum cannot overflow. An instant in range
    // can still fail here: utcTicks 0 with offset -60 gives a local time before year 1.
    const std::int64_t local = LocalTicks();
    if (local < 0 || local > MaxTicks) throw std::out_of_range("local date and time out of range");
}

DateTimeOffset DateTimeOffset::UtcNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, TicksPerSecond>>>(sinceEpoch);
    return DateTimeOffset(UnixEpochTicks + ticks.count(), 0);
}

DateTimeOffset DateTimeOffset::AddTicks(std::int64_t ticks) const {
    // An addition is compared with the room left, MaxTicks - ticks, before the sum is formed. The
    // offset is kept, so the constructor can still throw when only the local time leaves the
    // range.
    if ((ticks > 0 && utcTicks > MaxTicks - ticks) || (ticks < 0 && utcTicks < -ticks))
        throw std::out_of_range("date and time out of range");
    return DateTimeOffset(utcTicks + ticks, offsetMinutes);
}

DateTimeOffset DateTimeOffset::AddMinutes(double minutes) const {
    const double ticks = std::round(minutes * static_cast<double>(TicksPerMinute));
    // Negated so that NaN, which fails the comparison, throws as well. It must precede the cast,
    // because converting a double that does not fit into a 64-bit integer is undefined.
    if (!(std::fabs(ticks) <= static_cast<double>(MaxTicks))) throw std::out_of_range("date and time out of range");
    return AddTicks(static_cast<std::int64_t>(ticks));
}

std::string DateTimeOffset::ToRoundTripString() const {
    const std::int64_t local = LocalTicks();
    const Civil date = CivilFromDays(local / TicksPerDay);
    std::int64_t rest = local % TicksPerDay;
    const auto hour = static_cast<int>(rest / (60 * TicksPerMinute));
    rest %= 60 * TicksPerMinute;
    const auto minute = static_cast<int>(rest / TicksPerMinute);
    rest %= TicksPerMinute;
    const auto second = static_cast<int>(rest / TicksPerSecond);
    const auto fraction = static_cast<long>(rest % TicksPerSecond);
    // The sign is printed separately from the magnitude: -90 gives '-' and 90, hence "-01:30", and
    // -30 keeps its sign as "-00:30" although its hour part is zero.
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%07ld%c%02d:%02d", static_cast<int>(date.year),
                  date.month, date.day, hour, minute, second, fraction, offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

DateTimeOffset DateTimeOffset::ParseRoundTrip(std::string_view text) {
    const auto fail = [&]() -> DateTimeOffset {
        throw std::invalid_argument("not a round-trip date and time: \"" + std::string(text) + "\"");
    };
    std::size_t at = 0;
    const auto digits = [&](std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = 0; i < count; ++i, ++at) {
            if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
            value = value * 10 + (text[at] - '0');
        }
        return true;
    };
    const auto literal = [&](char c) { return at < text.size() && text[at++] == c; };
    int year, month, day, hour, minute, second;
    if (!digits(4, year) || !literal('-') || !digits(2, month) || !literal('-') || !digits(2, day) || !literal('T') ||
        !digits(2, hour) || !literal(':') || !digits(2, minute) || !literal(':') || !digits(2, second))
        return fail();
    // The fraction is scaled to ticks: ".5" reads 5 with count 1, and six multiplications make it
    // 5000000, half a second. An eighth digit stays unread and then fails as an offset sign.
    std::int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int count = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && count < 7) {
            fraction = fraction * 10 + (text[at++] - '0');
            ++count;
        }
        if (count == 0) return fail();
        for (; count < 7; ++count) fraction *= 10;
    }
    int offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else {
        if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return fail();
        const bool negative = text[at++] == '-';
        int offsetHours, offsetMinutesPart;
        if (!digits(2, offsetHours) || !literal(':') || !digits(2, offsetMinutesPart) || offsetMinutesPart > 59)
            return fail();
        offset = (offsetHours * 60 + offsetMinutesPart) * (negative ? -1 : 1);
    }
    // The month is tested before DaysInMonth uses it as an index. Trailing text fails here, and so
    // does "+14:30", whose 870 minutes exceed the limit of 840.
    if (at != text.size() || year < 1 || month < 1 || month > 12 || day < 1 ||
        day > static_cast<int>(DaysInMonth(year, static_cast<unsigned>(month))) || hour > 23 || minute > 59 ||
        second > 59 || offset < -MaxOffsetMinutes || offset > MaxOffsetMinutes)
        return fail();
    const std::int64_t local =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * TicksPerDay +
        (hour * 60 + minute) * TicksPerMinute + second * TicksPerSecond + fraction;
    const std::int64_t utc = local - offset * TicksPerMinute;
    // A valid local time can still lie outside the UTC range, such as 0001-01-01T00:00:00+01:00.
    // Testing it here reports bad text as std::invalid_argument, not as the constructor's
    // std::out_of_range.
    if (utc < 0 || utc > MaxTicks) return fail();
    return DateTimeOffset(utc, static_cast<std::int16_t>(offset));
}

} // namespace Assets::Common::Scripts::Models
