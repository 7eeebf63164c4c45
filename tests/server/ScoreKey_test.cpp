/*
 * Checks the text keys that stand for signed 64-bit scores: encoding must lose nothing, sorting
 * the keys as bytes must put the highest value first, and the two halves compared as a pair must
 * order like the values. The tests for these share one table, which has to stay strictly ascending
 * because the ordering tests take their expected results from its order.
 */
#include "server/ScoreKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Gamed::ScoreKey;

// From here on a double skips integers: 2^53 + 1 would round to 2^53.
constexpr std::int64_t TwoTo53 = std::int64_t{1} << 53;

// Values a double cannot tell apart, and both ends of the range.
const std::vector<std::int64_t> Values = {
    std::numeric_limits<std::int64_t>::min(),
    -TwoTo53 - 1,
    -1,
    0,
    1,
    2,
    TwoTo53 - 1,
    TwoTo53,
    TwoTo53 + 1,
    TwoTo53 + 2,
    std::numeric_limits<std::int64_t>::max() - 1,
    std::numeric_limits<std::int64_t>::max(),
};

TEST(ScoreKey, RoundTripsEveryValueExactly) {
    for (std::int64_t value : Values) EXPECT_EQ(ScoreKey::Decode(ScoreKey::Encode(value)), value) << value;
}

TEST(ScoreKey, ByteOrderOfKeysIsDescendingOrderOfValues) {
    std::vector<std::string> keys;
    for (std::int64_t value : Values) keys.push_back(ScoreKey::Encode(value));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // The table ascends, so its keys read backwards run from the largest value to the smallest.
    std::vector<std::string> expected(keys.rbegin(), keys.rend());
    EXPECT_EQ(sorted, expected);
}

TEST(ScoreKey, OffsetHalvesCompareLikeTheValues) {
    for (std::size_t i = 1; i < Values.size(); ++i) {
        auto high = [](std::int64_t v) { return ScoreKey::OffsetHigh(v); };
        auto low = [](std::int64_t v) { return ScoreKey::OffsetLow(v); };
        auto a = std::make_pair(high(Values[i - 1]), low(Values[i - 1]));
        auto b = std::make_pair(high(Values[i]), low(Values[i]));
        EXPECT_LT(a, b) << Values[i];
    }
    EXPECT_EQ(ScoreKey::OffsetHigh(0), 0x80000000u);
    EXPECT_EQ(ScoreKey::OffsetLow(TwoTo53 + 1), 1u);
}

TEST(ScoreKey, DecodeRejectsWhatIsNotAKey) {
    EXPECT_THROW(ScoreKey::Decode("7fff"), std::runtime_error);
    EXPECT_THROW(ScoreKey::Decode("7fffffffffffffgf"), std::runtime_error);
    // Upper case is refused because 'F' sorts before 'a' as a byte.
    EXPECT_THROW(ScoreKey::Decode("7FFFFFFFFFFFFFFF"), std::runtime_error);
}

} // namespace
