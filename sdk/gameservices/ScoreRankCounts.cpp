/*
 * Keeps counts of a board's scores in SQLite tables, so that a position comes from a few range
 * sums instead of a walk over every better score. Install creates the tables, the triggers that
 * keep them in step with scores, and the first fill; EntriesAbove only reads them. Triggers, fill
 * and reads must cut values and orders into the same prefixes and buckets, or the sums go wrong.
 */
#include "sdk/gameservices/ScoreRankCounts.h"

#include <limits>
#include <string>

namespace Sdk::GameServices {

namespace {

// Each level drops 8 more low bits: value 1000 has prefix 1000 at level 0 and 3 at level 1.
// SQLite's >> keeps the sign, so negative values stay in order.
std::string Prefix(const std::string& row, int level) { return row + ".value >> " + std::to_string(8 * level); }

std::string Bucket(const std::string& row) {
    return row + ".reached_order >> " + std::to_string(ScoreRankCounts::TieBucketBits);
}

// Trigger statements counting the scores row `row` (NEW or OLD) in.
std::string CountIn(const std::string& row) {
    std::string sql = "INSERT INTO score_counts(board, level, prefix, count) VALUES ";
    for (int level = 0; level < ScoreRankCounts::Levels; ++level) {
        if (level > 0) sql += ", ";
        sql += "(" + row + ".board, " + std::to_string(level) + ", " + Prefix(row, level) + ", 1)";
    }
    // The first score under a prefix inserts a row with count 1; later ones raise it.
    sql += " ON CONFLICT(board, level, prefix) DO UPDATE SET count = count + 1;\n";
    sql += "INSERT INTO tie_counts(board, value, bucket, count) VALUES (" + row + ".board, " + row + ".value, " +
           Bucket(row) + ", 1) ON CONFLICT(board, value, bucket) DO UPDATE SET count = count + 1;\n";
    return sql;
}

// Trigger statements counting it out; a count that reaches 0 leaves no row behind.
std::string CountOut(const std::string& row) {
    std::string sql;
    for (int level = 0; level < ScoreRankCounts::Levels; ++level) {
        const std::string where = " WHERE board = " + row + ".board AND level = " + std::to_string(level) +
                                  " AND prefix = " + Prefix(row, level);
        // The delete must come first: after it the update finds no row when the count was 1. The
        // other way round, a count of 2 would drop to 1 and then be deleted.
        sql += "DELETE FROM score_counts" + where + " AND count = 1;\n";
        sql += "UPDATE score_counts SET count = count - 1" + where + ";\n";
    }
    const std::string where =
        " WHERE board = " + row + ".board AND value = " + row + ".value AND bucket = " + Bucket(row);
    sql += "DELETE FROM tie_counts" + where + " AND count = 1;\n";
    sql += "UPDATE tie_counts SET count = count - 1" + where + ";\n";
    return sql;
}

} // namespace

void ScoreRankCounts::Install(SqliteDatabase& database) {
    {
        // This one table stands for the whole installation: if it exists, the triggers and the
        // fill are skipped too.
        auto found = database.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'score_counts'");
        if (found->Step()) return;
    }
    database.Execute(R"sql(
        CREATE TABLE score_counts(
            board INTEGER NOT NULL,
            level INTEGER NOT NULL,
            prefix INTEGER NOT NULL,
            count INTEGER NOT NULL,
            PRIMARY KEY(board, level, prefix)) WITHOUT ROWID;
        CREATE TABLE tie_counts(
            board INTEGER NOT NULL,
            value INTEGER NOT NULL,
            bucket INTEGER NOT NULL,
            count INTEGER NOT NULL,
            PRIMARY KEY(board, value, bucket)) WITHOUT ROWID;
    )sql");
    // An update counts the old row out before the new one in, and fires only for the columns the
    // counts depend on. The scores table must already exist.
    const std::string triggers =
        "CREATE TRIGGER scores_counted_in AFTER INSERT ON scores BEGIN\n" + CountIn("NEW") + "END;\n" +
        "CREATE TRIGGER scores_counted_out AFTER DELETE ON scores BEGIN\n" + CountOut("OLD") + "END;\n" +
        "CREATE TRIGGER scores_counted_again AFTER UPDATE OF board, value, reached_order ON scores BEGIN\n" +
        CountOut("OLD") + CountIn("NEW") + "END;\n";
    database.Execute(triggers.c_str());

    // Scores stored before the triggers existed are counted here. Level 0 comes from scores, and
    // each later level sums the one below, so the levels must be filled in ascending order.
    std::string fill = "INSERT INTO score_counts(board, level, prefix, count) "
                       "SELECT board, 0, value, COUNT(*) FROM scores GROUP BY board, value;\n";
    for (int level = 1; level < Levels; ++level) {
        fill += "INSERT INTO score_counts(board, level, prefix, count) SELECT board, " + std::to_string(level) +
                ", prefix >> 8, SUM(count) FROM score_counts WHERE level = " + std::to_string(level - 1) +
                " GROUP BY board, prefix >> 8;\n";
    }
    fill += "INSERT INTO tie_counts(board, value, bucket, count) SELECT board, value, reached_order >> " +
            std::to_string(TieBucketBits) + ", COUNT(*) FROM scores GROUP BY board, value, reached_order >> " +
            std::to_string(TieBucketBits) + ";\n";
    database.Execute(fill.c_str());
}

// Counts the entries with a higher value, plus those with the same value and a smaller order; the
// entry itself is left out, so the leader gets 0.
std::int64_t ScoreRankCounts::EntriesAbove(SqliteDatabase& database, std::int64_t board, std::int64_t value,
                                           std::int64_t order) {
    std::int64_t above = 0;
    for (int level = 0; level < Levels; ++level) {
        const std::int64_t own = value >> (8 * level);
        // Only siblings under the same parent prefix are summed, so no score counts twice. For
        // 1000, level 0 covers 1001 to 1023 and level 1 starts at prefix 4, which is value 1024.
        // The last level has no parent and runs to the end.
        const std::int64_t last = level + 1 < Levels ? (own | 0xFF) : std::numeric_limits<std::int64_t>::max();
        // A prefix ending in 0xFF, such as 1023, has no later sibling to sum.
        if (own == last) continue;
        auto siblings = database.Prepare(
            "SELECT COALESCE(SUM(count), 0) FROM score_counts WHERE board = ?1 AND level = ?2 AND prefix > ?3 "
            "AND prefix <= ?4");
        siblings->Bind(1, board).Bind(2, std::int64_t{level}).Bind(3, own).Bind(4, last);
        if (siblings->Step()) above += siblings->Int(0);
    }
    // Ties are split: whole earlier buckets come from tie_counts, and only the entry's own bucket
    // is counted row by row.
    const std::int64_t bucket = order >> TieBucketBits;
    {
        auto earlierBuckets = database.Prepare(
            "SELECT COALESCE(SUM(count), 0) FROM tie_counts WHERE board = ?1 AND value = ?2 AND bucket < ?3");
        earlierBuckets->Bind(1, board).Bind(2, value).Bind(3, bucket);
        if (earlierBuckets->Step()) above += earlierBuckets->Int(0);
    }
    {
        // Starts at the bucket's first order, where the sum above stopped, and ends just before
        // the given order.
        auto earlierInBucket =
            database.Prepare("SELECT COUNT(*) FROM scores WHERE board = ?1 AND value = ?2 AND reached_order >= ?3 "
                             "AND reached_order < ?4");
        earlierInBucket->Bind(1, board).Bind(2, value).Bind(3, bucket << TieBucketBits).Bind(4, order);
        if (earlierInBucket->Step()) above += earlierInBucket->Int(0);
    }
    return above;
}

} // namespace Sdk::GameServices
