#pragma once

#include <cstdint>

#include "sdk/gameservices/SqliteDatabase.h"

namespace Sdk::GameServices {

// Exact ranks without walking the entries above a score. Two count tables beside `scores`:
//   score_counts(board, level, prefix, count): entries per value >> (8 * level), levels 0-7, so a
//     value's 64 bits form a tree of 256-wide ranges and level 0 counts each exact value;
//   tie_counts(board, value, bucket, count): entries per value and reached_order >> 12.
// Triggers on `scores` keep both in the transaction of every insert, update and delete, whoever
// writes. The entries above a score are the higher siblings of its prefix at each level (at most
// 255 rows a level), then for ties the earlier buckets of its value and the earlier entries of its
// own bucket (fewer than 4096, orders being unique).
class ScoreRankCounts {
public:
    // Creates the tables and triggers when missing and counts the scores already stored (a database
    // of an older build); call inside a write transaction, after `scores` exists.
    static void Install(SqliteDatabase& database);

    // Entries of the board ranked above (value, order): higher values, then equal values reached earlier.
    static std::int64_t EntriesAbove(SqliteDatabase& database, std::int64_t board, std::int64_t value,
                                     std::int64_t order);

    static constexpr int Levels = 8;
    static constexpr int TieBucketBits = 12;
};

} // namespace Sdk::GameServices
