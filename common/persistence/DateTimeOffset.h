#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Assets::Common::Scripts::Models {

// An instant with the offset from UTC it was taken in; 100-nanosecond ticks since 0001-01-01.
class DateTimeOffset {
public:
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t MaxTicks = 3155378975999999999;
    static constexpr std::int16_t MaxOffsetMinutes = 14 * 60;
    static constexpr std::int64_t UnixEpochTicks = 621355968000000000;

    // The minimum value: year 1, offset 0.
    constexpr DateTimeOffset() = default;
    // Throws std::out_of_range when the instant, the offset or the local time is out of range.
    DateTimeOffset(std::int64_t utcTicks, std::int16_t offsetMinutes);

    static constexpr bool IsValid(std::int64_t utcTicks, std::int16_t offsetMinutes) {
        const std::int64_t local = utcTicks + offsetMinutes * TicksPerMinute;
        return utcTicks >= 0 && utcTicks <= MaxTicks && offsetMinutes >= -MaxOffsetMinutes &&
               offsetMinutes <= MaxOffsetMinutes && local >= 0 && local <= MaxTicks;
    }
    static DateTimeOffset UtcNow();
    // "yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm" (1 to 7 fraction digits, or none; "Z" for +00:00).
    // Throws std::invalid_argument on any other text.
    static DateTimeOffset ParseRoundTrip(std::string_view text);

    std::int64_t UtcTicks() const { return utcTicks; }
    std::int16_t OffsetMinutes() const { return offsetMinutes; }
    std::int64_t LocalTicks() const { return utcTicks + offsetMinutes * TicksPerMinute; }

    DateTimeOffset AddTicks(std::int64_t ticks) const;
    DateTimeOffset AddMinutes(double minutes) const;

    // The round-trip form: local time with seven fraction digits and the offset.
    std::string ToRoundTripString() const;

    friend bool operator==(const DateTimeOffset&, const DateTimeOffset&) = default;
    friend auto operator<=>(const DateTimeOffset&, const DateTimeOffset&) = default;

private:
    std::int64_t utcTicks = 0;
    std::int16_t offsetMinutes = 0;
};

} // namespace Assets::Common::Scripts::Models
