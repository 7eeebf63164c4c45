/*
 * Compares the ranks that ScoreRankCounts works out from its count tables with a plain COUNT over
 * the scores. Scores get into a SQLite file through EmbeddedGameServices; the tests then open a
 * second connection to the same file, to change rows behind the services' back and to compare.
 * Triggers on the scores table keep the counts in step, so a change by plain SQL has to show up in
 * them just like a reported score.
 */
#include "sdk/gameservices/ScoreRankCounts.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sdk/gameservices/EmbeddedGameServices.h"
#include "support/TempFolder.h"

using namespace Sdk::GameServices;

namespace {

constexpr const char* Board = "CgkIboardXXXXXXXXX";
constexpr const char* OtherBoard = "CgkIotherXXXXXXXXX";

class ScoreRankCountsTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return folder.Path() / EmbeddedGameServices::DatabaseFileName; }

    // Every stored score's entries above, from the counts and from a COUNT over the scores.
    static void ExpectCountsMatchTheScores(SqliteDatabase& database) {
        struct Row {
            std::int64_t board, value, order;
        };
        // The rows are copied out first, so the reading statement is finished before the queries
        // for each row begin.
        std::vector<Row> rows;
        {
            auto all = database.Prepare("SELECT board, value, reached_order FROM scores");
            while (all->Step()) rows.push_back({all->Int(0), all->Int(1), all->Int(2)});
        }
        // With no rows the loop would compare nothing and the check would pass.
        ASSERT_FALSE(rows.empty());
        int wrong = 0;
        for (const Row& row : rows) {
            // An entry is above if its value is greater, or equal and reached earlier. Of value 7
            // order 3, value 5 order 1 and value 5 order 2, the last has two above it.
            auto brute = database.Prepare(
                "SELECT COUNT(*) FROM scores WHERE board = ?1 AND (value > ?2 OR (value = ?2 AND reached_order < ?3))");
            brute->Bind(1, row.board).Bind(2, row.value).Bind(3, row.order);
            ASSERT_TRUE(brute->Step());
            const std::int64_t expected = brute->Int(0);
            const std::int64_t counted = ScoreRankCounts::EntriesAbove(database, row.board, row.value, row.order);
            // Each mismatch raises the total, but only the first five are printed, so a broken
            // count does not flood the output.
            if (counted != expected && ++wrong <= 5)
                ADD_FAILURE() << "value " << row.value << " order " << row.order << ": " << counted << " above, "
                              << expected << " by COUNT";
        }
        EXPECT_EQ(wrong, 0) << "of " << rows.size() << " scores";
    }

    // Returns 0 if no page came within 20 pumps or the page has no entry of the player; real ranks
    // start at 1, so 0 cannot be mistaken for one.
    static std::int32_t OwnRank(EmbeddedGameServices& services) {
        std::optional<ScorePage> page;
        services.LoadScores(Board, LeaderboardStart::PlayerCentered, 1, LeaderboardCollection::Public,
                            LeaderboardTimeSpan::AllTime, [&](const ScorePage& answer) { page = answer; });
        for (int frame = 0; frame < 20 && !page; ++frame) services.Pump();
        return page && page->PlayerScore ? page->PlayerScore->Rank : 0;
    }

    static std::unique_ptr<EmbeddedGameServices> SignedIn(const std::filesystem::path& folder) {
        auto services = std::make_unique<EmbeddedGameServices>(folder, "Me");
        services->AuthenticateSilently(nullptr);
        // The sign-in completes in Pump, so the services are handed out only after one.
        services->Pump();
        return services;
    }

    TestSupport::TempFolder folder;
};

// Many ties, rises that move players between values, values of every magnitude and sign, more
// arrivals than one tie bucket holds, a second board and removed rows.
TEST_F(ScoreRankCountsTest, EntriesAboveEqualACountOfTheScoresThroughRisesTiesAndRemovals) {
    auto services = SignedIn(folder.Path());
    // The fixed seed gives the same players and values on each run, so a failure can be repeated.
    std::mt19937_64 random(13);
    const auto pick = [&](int round) -> std::int64_t {
        const std::uint64_t kind = random() % 10;
        // 0 to 39 in the first round and 50 to 89 in the last. Neighbouring rounds overlap, which
        // makes ties across rounds as well as rises.
        const std::int64_t small = static_cast<std::int64_t>(random() % 40) + round * 10;
        if (kind < 6) return small; // crowded low values
        if (kind == 6) return -small;
        if (kind == 7) return static_cast<std::int64_t>(random() >> 20); // up to 2^44
        // Subtracting from the maximum, and adding to the minimum below, stays within 64 bits
        // because small is never negative.
        if (kind == 8) return std::numeric_limits<std::int64_t>::max() - small;
        return std::numeric_limits<std::int64_t>::min() + small;
    };
    for (int round = 0; round < 6; ++round) {
        std::vector<EmbeddedGameServices::SeededScore> players;
        for (int i = 0; i < 2500; ++i) players.push_back({"P" + std::to_string(random() % 3000), pick(round)});
        players.push_back({"Me", pick(round)});
        services->SeedScores(Board, players);
        // Keeping the first 50 also drops "Me", which was added last, so that player has a score
        // on the main board only.
        players.resize(50);
        services->SeedScores(OtherBoard, players);
    }
    SqliteDatabase database(File());
    database.Execute("DELETE FROM scores WHERE player % 7 = 0");
    {
        auto orders = database.Prepare("SELECT MAX(reached_order) FROM scores");
        ASSERT_TRUE(orders->Step());
        // Checks the test data: unless the orders run past one bucket, counting ties across
        // buckets would go untested.
        ASSERT_GT(orders->Int(0), 1 << ScoreRankCounts::TieBucketBits);
    }
    ExpectCountsMatchTheScores(database);

    // Finds the rank independently of the count tables: two entries above the player's own mean
    // rank 3, hence the + 1 below.
    auto own = database.Prepare(
        "SELECT COUNT(*) FROM scores s, scores me, players p, boards b WHERE p.display_name = 'Me' AND "
        "b.name = ?1 AND me.player = p.key AND me.board = b.key AND s.board = b.key AND "
        "(s.value > me.value OR (s.value = me.value AND s.reached_order < me.reached_order))");
    own->Bind(1, Board);
    ASSERT_TRUE(own->Step());
    EXPECT_EQ(OwnRank(*services), own->Int(0) + 1);
}

TEST_F(ScoreRankCountsTest, ADatabaseOfAnOlderBuildGetsItsCountsWhenOpened) {
    std::vector<EmbeddedGameServices::SeededScore> players;
    for (int i = 0; i < 300; ++i) players.push_back({"P" + std::to_string(i), i % 17});
    players.push_back({"Me", 8});
    // The services are a temporary, destroyed at the end of this statement, so they no longer hold
    // the database when its tables are dropped.
    SignedIn(folder.Path())->SeedScores(Board, players);
    {
        // What an older build left: the scores without the count tables and their triggers, then
        // changed by that build.
        SqliteDatabase database(File());
        database.Execute("DROP TRIGGER scores_counted_in; DROP TRIGGER scores_counted_out; "
                         "DROP TRIGGER scores_counted_again; DROP TABLE score_counts; DROP TABLE tie_counts;");
        // With the triggers gone, nothing records this change: a value of 3 becomes 103 unnoticed.
        // Opening the database must therefore count the scores as they stand now.
        database.Execute("UPDATE scores SET value = value + 100 WHERE player % 5 = 0");
    }
    auto services = SignedIn(folder.Path());
    SqliteDatabase database(File());
    ExpectCountsMatchTheScores(database);
    const std::int32_t before = OwnRank(*services);
    // Starting below the top is what makes rank 1 further down prove that the new score moved the
    // counts.
    ASSERT_GT(before, 1);

    std::optional<bool> reported;
    // The highest value so far is at most 116, from 16 + 100, so 1000 must come first.
    services->ReportScore(1000, Board, [&](bool ok) { reported = ok; });
    services->Pump();
    ASSERT_EQ(reported, true);
    EXPECT_EQ(OwnRank(*services), 1);
    // This score was stored after the opening, so agreement here shows that the triggers are back
    // too, not just the tables.
    ExpectCountsMatchTheScores(database);
}

} // namespace
