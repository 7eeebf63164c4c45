/*
 * Keeps players, leaderboard scores and saved games in a local SQLite database and answers
 * requests the way an online service would. Score and saved-game requests are checked and carried
 * out inside the call itself. Their result is then captured by value and queued through Answer, so
 * the caller's callback runs at a later Pump. The sign-in flag is the exception: it changes only
 * when its answer is delivered, and the requests in between still see the old state. Saved games
 * use version numbers: a commit from an outdated handle is set aside as a conflict, and the next
 * open settles it.
 */
#include "sdk/gameservices/EmbeddedGameServices.h"

#include "sdk/gameservices/GameServiceRules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "engine/core/Log.h"
#include "sdk/gameservices/ScoreRankCounts.h"

namespace Sdk::GameServices {

namespace {

using Rules = GameServiceRules;

// The folder is created first because SQLite creates a missing database file but not a missing
// directory. The constructor calls this in its initialiser list, before the database member opens
// the path.
std::filesystem::path DatabaseIn(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return folder / EmbeddedGameServices::DatabaseFileName;
}

// Relies on the column order shared by the queries in LoadPage: public id, display name, value,
// reached_order, reached_at_ms. Column 3 is skipped because it only serves the ordering. The rank
// is not in the row, so the caller passes it, or passes 0 and fills it in later.
Score ReadScoreRow(const SqliteDatabase::Statement& row, const std::string& leaderboardId, std::int32_t rank) {
    Score score;
    score.PlayerId = row.Text(0);
    score.PlayerName = row.Text(1);
    score.LeaderboardId = leaderboardId;
    score.Rank = rank;
    score.Value = row.Int(2);
    score.FormattedValue = std::to_string(score.Value);
    score.Date = Rules::FromMs(row.Int(4));
    return score;
}

} // namespace

// The database is already open when the body runs, so a rejected profile name throws after the
// file has been opened. The schema has to exist before PlayerKeyFor reads the players table. The
// same profile name finds the same row, and so the same public id, at each start; the name is
// moved into the profile only after that lookup.
EmbeddedGameServices::EmbeddedGameServices(const std::filesystem::path& dataFolder, std::string profileName)
    : database(DatabaseIn(dataFolder)), idSource(std::random_device{}()) {
    Rules::RequireDisplayName(profileName, "Profile name");
    CreateSchema();
    SqliteDatabase::Transaction transaction(database);
    playerKey = PlayerKeyFor(profileName, &profile.Id);
    profile.DisplayName = std::move(profileName);
    transaction.Commit();
}

// Runs at each start, on new and existing databases alike: the CREATE statements skip what exists,
// and INSERT OR IGNORE leaves a counter that has already moved on as it is.
void EmbeddedGameServices::CreateSchema() {
    database.Execute("PRAGMA journal_mode=WAL");
    database.Execute("PRAGMA synchronous=NORMAL");
    database.Execute("PRAGMA cache_size=-32768"); // 32 MiB at most; large seeds stay out of the WAL until commit
    // The key of scores allows one row per player and board, and scores_by_rank holds the ranking
    // order: higher value first, then the smaller reached_order. The conflicts table has no key on
    // player and name, so several stale commits of one game can wait side by side, in rowid order.
    database.Execute(R"sql(
        CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
        INSERT OR IGNORE INTO counters(name, value) VALUES('reached_order', 0);
        CREATE TABLE IF NOT EXISTS players(
            key INTEGER PRIMARY KEY,
            public_id TEXT NOT NULL UNIQUE,
            display_name TEXT NOT NULL UNIQUE);
        CREATE TABLE IF NOT EXISTS boards(
            key INTEGER PRIMARY KEY,
            name TEXT NOT NULL UNIQUE,
            entry_count INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS scores(
            board INTEGER NOT NULL REFERENCES boards(key),
            player INTEGER NOT NULL REFERENCES players(key),
            value INTEGER NOT NULL,
            reached_order INTEGER NOT NULL,
            reached_at_ms INTEGER NOT NULL,
            PRIMARY KEY(board, player)) WITHOUT ROWID;
        CREATE INDEX IF NOT EXISTS scores_by_rank ON scores(board, value DESC, reached_order);
        CREATE TABLE IF NOT EXISTS saved_games(
            player INTEGER NOT NULL,
            name TEXT NOT NULL,
            data BLOB NOT NULL,
            played_ms INTEGER NOT NULL,
            modified_ms INTEGER NOT NULL,
            description TEXT NOT NULL,
            version INTEGER NOT NULL,
            PRIMARY KEY(player, name));
        CREATE TABLE IF NOT EXISTS saved_game_conflicts(
            player INTEGER NOT NULL,
            name TEXT NOT NULL,
            data BLOB NOT NULL,
            played_ms INTEGER NOT NULL,
            modified_ms INTEGER NOT NULL,
            description TEXT NOT NULL);
    )sql");
    // One transaction, so that an installation that throws halfway leaves nothing of itself
    // behind.
    SqliteDatabase::Transaction transaction(database);
    ScoreRankCounts::Install(database);
    transaction.Commit();
}

// Finds the player by display name or creates one, and returns the row key. The public id is
// written only when the caller passes a place for it; SeedScores passes null. The inner block
// releases the lookup before the insert is prepared.
std::int64_t EmbeddedGameServices::PlayerKeyFor(const std::string& displayName, std::string* publicId) {
    {
        auto found = database.Prepare("SELECT key, public_id FROM players WHERE display_name = ?1");
        found->Bind(1, displayName);
        if (found->Step()) {
            if (publicId) *publicId = found->Text(1);
            return found->Int(0);
        }
    }
    // The letter p, 16 hex digits and the closing NUL take 18 of the 24 bytes. Zero padding keeps
    // the length fixed: 255 becomes p00000000000000ff. The UNIQUE constraint on public_id turns a
    // repeated id into a failed insert instead of a shared one.
    char id[24];
    std::snprintf(id, sizeof id, "p%016llx", static_cast<unsigned long long>(idSource()));
    auto insert = database.Prepare("INSERT INTO players(public_id, display_name) VALUES(?1, ?2) RETURNING key");
    insert->Bind(1, std::string_view(id)).Bind(2, displayName);
    if (!insert->Step()) throw std::runtime_error("Game services database: player was not created");
    if (publicId) *publicId = id;
    return insert->Int(0);
}

// Looks up without creating, so loading the scores of an unknown board gives an empty page and
// adds no row.
std::optional<std::int64_t> EmbeddedGameServices::FindBoard(const std::string& leaderboardId) {
    auto found = database.Prepare("SELECT key FROM boards WHERE name = ?1");
    found->Bind(1, leaderboardId);
    if (!found->Step()) return std::nullopt;
    return found->Int(0);
}

// Creates the board on first use, with a count of 0 that SubmitBest raises. Both callers hold a
// transaction, so a board is not left behind when the score after it fails.
std::int64_t EmbeddedGameServices::BoardFor(const std::string& leaderboardId) {
    if (auto key = FindBoard(leaderboardId)) return *key;
    auto insert = database.Prepare("INSERT INTO boards(name, entry_count) VALUES(?1, 0) RETURNING key");
    insert->Bind(1, leaderboardId);
    if (!insert->Step()) throw std::runtime_error("Game services database: board was not created");
    return insert->Int(0);
}

// Hands out 1, 2, 3 and so on from a single counter shared by all boards. It lives in the
// database, so the order of arrival still holds after a restart, and it does not depend on the
// wall clock.
std::int64_t EmbeddedGameServices::NextReachedOrder() {
    auto next = database.Prepare("UPDATE counters SET value = value + 1 WHERE name = 'reached_order' RETURNING value");
    // RETURNING gives no row when the update matched none, which means the counter row that
    // CreateSchema inserts is gone.
    if (!next->Step()) throw std::runtime_error("Game services database: order counter is missing");
    return next->Int(0);
}

std::optional<EmbeddedGameServices::StoredScore> EmbeddedGameServices::FindScore(std::int64_t board,
                                                                                 std::int64_t player) {
    auto found =
        database.Prepare("SELECT value, reached_order, reached_at_ms FROM scores WHERE board = ?1 AND player = ?2");
    found->Bind(1, board).Bind(2, player);
    if (!found->Step()) return std::nullopt;
    return StoredScore{found->Int(0), found->Int(1), found->Int(2)};
}

// Stores the value only if it beats the player's best, and returns whether it did. With 500
// stored, another 500 changes nothing and keeps its earlier place among equals; 600 replaces it
// with a new order number, behind those who reached 600 before. Callers wrap it in a transaction
// because the counter, the score and the entry count must change together.
bool EmbeddedGameServices::SubmitBest(std::int64_t board, std::int64_t player, std::int64_t value) {
    const auto existing = FindScore(board, player);
    if (existing && existing->value >= value) return false;
    const std::int64_t order = NextReachedOrder();
    if (existing) {
        auto update = database.Prepare(
            "UPDATE scores SET value = ?3, reached_order = ?4, reached_at_ms = ?5 WHERE board = ?1 AND player = ?2");
        update->Bind(1, board).Bind(2, player).Bind(3, value).Bind(4, order).Bind(5, Rules::NowMs()).Run();
        return true;
    }
    {
        auto insert = database.Prepare(
            "INSERT INTO scores(board, player, value, reached_order, reached_at_ms) VALUES(?1, ?2, ?3, ?4, ?5)");
        insert->Bind(1, board).Bind(2, player).Bind(3, value).Bind(4, order).Bind(5, Rules::NowMs()).Run();
    }
    // Reached only for a player's first score on the board, since an improved score has returned
    // above. This keeps entry_count equal to the number of score rows.
    auto count = database.Prepare("UPDATE boards SET entry_count = entry_count + 1 WHERE key = ?1");
    count->Bind(1, board).Run();
    return true;
}

// One more than the number of entries above, so the leader gets 1. The order number goes along
// with the value because it decides between equal scores. The result is capped before it is
// narrowed to 32 bits.
std::int32_t EmbeddedGameServices::RankOf(std::int64_t board, const StoredScore& score) {
    const std::int64_t above = ScoreRankCounts::EntriesAbove(database, board, score.value, score.order);
    return static_cast<std::int32_t>(std::min<std::int64_t>(above + 1, INT32_MAX));
}

// Reads the maintained count instead of counting rows, which would cost more as the board grows. A
// missing board counts as 0.
std::uint64_t EmbeddedGameServices::EntryCount(std::int64_t board) {
    auto count = database.Prepare("SELECT entry_count FROM boards WHERE key = ?1");
    count->Bind(1, board);
    return count->Step() ? static_cast<std::uint64_t>(count->Int(0)) : 0;
}

// Builds either the top rows or a window around the local player. The player's own entry is looked
// up in both cases, so PlayerScore is filled even when the player is not among the top rows.
// Status stays as ScorePage constructs it, and LoadScores passes that on.
ScorePage EmbeddedGameServices::LoadPage(const std::string& leaderboardId, LeaderboardStart start, int rowCount) {
    ScorePage page;
    page.LeaderboardId = leaderboardId;
    const auto boardKey = FindBoard(leaderboardId);
    if (!boardKey) return page;
    const std::int64_t board = *boardKey;
    page.ApproximateCount = EntryCount(board);

    const auto own = FindScore(board, playerKey);
    std::int32_t ownRank = 0;
    if (own) {
        ownRank = RankOf(board, *own);
        Score entry;
        entry.PlayerId = profile.Id;
        entry.PlayerName = profile.DisplayName;
        entry.LeaderboardId = leaderboardId;
        entry.Rank = ownRank;
        entry.Value = own->value;
        entry.FormattedValue = std::to_string(own->value);
        entry.Date = Rules::FromMs(own->reachedAtMs);
        page.PlayerScore = entry;
    }

    // A player without a score has no place to centre on, so that request gets the top rows too.
    // Rows arrive in ranking order, so their ranks are simply counted from 1.
    if (start == LeaderboardStart::TopScores || !own) {
        auto top = database.Prepare(
            "SELECT p.public_id, p.display_name, s.value, s.reached_order, s.reached_at_ms FROM scores s "
            "JOIN players p ON p.key = s.player WHERE s.board = ?1 "
            "ORDER BY s.value DESC, s.reached_order ASC LIMIT ?2");
        top->Bind(1, board).Bind(2, static_cast<std::int64_t>(rowCount));
        std::int32_t rank = 0;
        while (top->Step()) page.Scores.push_back(ReadScoreRow(*top, leaderboardId, ++rank));
        return page;
    }

    // Centre the window on the player, shifting it where the board ends.
    const auto count = static_cast<std::int64_t>(page.ApproximateCount);
    // One row is kept for the player. With 10 rows, rank 50 of 100 gets 4 above and 5 below. Rank
    // 3 has only 2 above, so 7 go below. At rank 99 only 1 is below, and the last step raises the
    // rows above from 4 to 8. A board with fewer entries than rows is returned whole.
    const std::int64_t rows = rowCount - 1;
    const std::int64_t available = ownRank - 1;
    const std::int64_t belowAvailable = std::max<std::int64_t>(count - ownRank, 0);
    std::int64_t above = std::min(rows / 2, available);
    const std::int64_t below = std::min(rows - above, belowAvailable);
    above = std::min(rows - below, available);

    std::vector<Score> higher;
    auto collect = [&](const char* sql, std::int64_t limit, bool withOrder, std::vector<Score>& into) {
        // Besides saving a query for 0 rows, this matters for negative limits, which SQLite reads
        // as no limit at all.
        if (limit <= 0) return;
        auto query = database.Prepare(sql);
        query->Bind(1, board).Bind(2, own->value).Bind(3, limit);
        // Only the queries for equal values contain ?4; the others have three parameters.
        if (withOrder) query->Bind(4, own->order);
        while (query->Step()) into.push_back(ReadScoreRow(*query, leaderboardId, 0));
    };
    // Nearest first: equal values reached earlier, then higher values from the lowest up.
    collect("SELECT p.public_id, p.display_name, s.value, s.reached_order, s.reached_at_ms FROM scores s "
            "JOIN players p ON p.key = s.player WHERE s.board = ?1 AND s.value = ?2 AND s.reached_order < ?4 "
            "ORDER BY s.reached_order DESC LIMIT ?3",
            above, true, higher);
    // Fills what the ties left over: with 4 wanted above and 1 equal score reached earlier, 3 come
    // from higher values. Among equal higher values the one reached last stands closest to the
    // player, hence the descending order.
    collect("SELECT p.public_id, p.display_name, s.value, s.reached_order, s.reached_at_ms FROM scores s "
            "JOIN players p ON p.key = s.player WHERE s.board = ?1 AND s.value > ?2 "
            "ORDER BY s.value ASC, s.reached_order DESC LIMIT ?3",
            above - static_cast<std::int64_t>(higher.size()), false, higher);
    std::vector<Score> lower;
    // The mirror image below the player: equal values reached later, then lower values from the
    // highest down. These already come in page order, so they need no reversing.
    collect("SELECT p.public_id, p.display_name, s.value, s.reached_order, s.reached_at_ms FROM scores s "
            "JOIN players p ON p.key = s.player WHERE s.board = ?1 AND s.value = ?2 AND s.reached_order > ?4 "
            "ORDER BY s.reached_order ASC LIMIT ?3",
            below, true, lower);
    collect("SELECT p.public_id, p.display_name, s.value, s.reached_order, s.reached_at_ms FROM scores s "
            "JOIN players p ON p.key = s.player WHERE s.board = ?1 AND s.value < ?2 "
            "ORDER BY s.value DESC, s.reached_order ASC LIMIT ?3",
            below - static_cast<std::int64_t>(lower.size()), false, lower);

    // The rows above were collected nearest first, so they are walked backwards to put the best on
    // top. With own rank 50 and 4 rows above, numbering starts at 46, the nearest gets 49, and the
    // rows below continue from 51.
    std::int32_t rank = ownRank - static_cast<std::int32_t>(higher.size());
    for (auto it = higher.rbegin(); it != higher.rend(); ++it) {
        it->Rank = rank++;
        page.Scores.push_back(std::move(*it));
    }
    // PlayerScore is set here, because a player without a score has already left with the top
    // rows.
    page.Scores.push_back(*page.PlayerScore);
    rank = ownRank + 1;
    for (auto& entry : lower) {
        entry.Rank = rank++;
        page.Scores.push_back(std::move(entry));
    }
    return page;
}

// Only stores the configuration. The saved-game requests hand it to their rule checks; score
// requests do not use it.
void EmbeddedGameServices::Initialize(const ClientConfiguration& newConfiguration) { configuration = newConfiguration; }

// The delay is read when the answer is queued, so changing it later does not move answers already
// waiting. The queue treats a delay below 1 as 1, so no callback runs inside the request.
void EmbeddedGameServices::Answer(std::function<void()> completion) {
    completions.Post(std::move(completion), faults.DelayFrames);
}

// The flag is set at delivery and before the callback, so the callback already sees the new state.
// A failed outcome also signs out a player who was signed in.
void EmbeddedGameServices::SignIn(bool outcome, SignInCallback callback) {
    Answer([this, outcome, callback = std::move(callback)] {
        signedIn = outcome;
        if (callback) callback(outcome);
    });
}

// The outcome is fixed at the call, not at delivery. Interactive and silent sign-ins draw from
// separate lists, so a test can let one fail and the other succeed.
void EmbeddedGameServices::Authenticate(SignInCallback callback) {
    SignIn(FaultPlan::Take(faults.SignInOutcomes), std::move(callback));
}

void EmbeddedGameServices::AuthenticateSilently(SignInCallback callback) {
    SignIn(FaultPlan::Take(faults.SilentSignInOutcomes), std::move(callback));
}

// The profile is filled in at construction, but it is withheld until a successful sign-in has been
// delivered.
std::optional<PlayerProfile> EmbeddedGameServices::LocalPlayer() const {
    if (!signedIn) return std::nullopt;
    return profile;
}

// The score is in the database when this returns; only the answer waits. Accepted means the report
// was valid and handled, not that it was a new best: a lower score also answers true.
void EmbeddedGameServices::ReportScore(std::int64_t value, const std::string& leaderboardId, ReportCallback callback) {
    bool accepted = false;
    if (signedIn && Rules::ValidLeaderboardId(leaderboardId)) {
        SqliteDatabase::Transaction transaction(database);
        SubmitBest(BoardFor(leaderboardId), playerKey, value);
        transaction.Commit();
        accepted = true;
    }
    Answer([accepted, callback = std::move(callback)] {
        if (callback) callback(accepted);
    });
}

// The page is a snapshot taken at the call, so scores reported before the callback runs are not in
// it. A refused request answers with the leaderboard id, the status and no rows.
void EmbeddedGameServices::LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                                      LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                                      ScoresCallback callback) {
    ScorePage page;
    page.LeaderboardId = leaderboardId;
    page.Status = Rules::ScoresRequest(signedIn, leaderboardId, rowCount, collection, timeSpan, faults.ScoresFailure);
    if (page.Status == RequestStatus::Success) page = LoadPage(leaderboardId, start, rowCount);
    Answer([page = std::move(page), callback = std::move(callback)] {
        if (callback) callback(page);
    });
}

void EmbeddedGameServices::ShowLeaderboardUI(const std::optional<std::string>& leaderboardId) {
    leaderboardScreen.Show(signedIn, leaderboardId);
}

void EmbeddedGameServices::SetLeaderboardScreenPresenter(ScreenPresenter presenter) {
    leaderboardScreen.SetPresenter(std::move(presenter));
}

// Looks only among the local player's games, so the same filename can exist for several profiles
// in one database.
std::optional<EmbeddedGameServices::StoredGame> EmbeddedGameServices::FindGame(const std::string& filename) {
    auto found = database.Prepare(
        "SELECT data, played_ms, modified_ms, description, version FROM saved_games WHERE player = ?1 AND name = ?2");
    found->Bind(1, playerKey).Bind(2, filename);
    if (!found->Step()) return std::nullopt;
    return StoredGame{found->Blob(0), found->Int(1), found->Int(2), found->Text(3), found->Int(4)};
}

SavedGameMetadata EmbeddedGameServices::Describe(const std::string& filename, const StoredGame& game, bool open) const {
    SavedGameMetadata metadata;
    metadata.Filename = filename;
    metadata.TotalTimePlayed = std::chrono::milliseconds(game.playedMs);
    metadata.LastModifiedTimestamp = Rules::FromMs(game.modifiedMs);
    metadata.Description = game.description;
    metadata.IsOpen = open;
    metadata.Version = game.version;
    return metadata;
}

// Returns an open handle to the game, creating an empty one at version 1 if there is none and
// settling waiting conflicts. It all happens in one transaction, so a failure leaves both the
// stored game and the conflicts as they were.
SavedGameMetadata EmbeddedGameServices::Open(const std::string& filename, ConflictResolutionStrategy strategy) {
    SqliteDatabase::Transaction transaction(database);
    auto current = FindGame(filename);
    if (!current) {
        StoredGame fresh{{}, 0, Rules::NowMs(), "", 1};
        auto insert = database.Prepare(
            "INSERT INTO saved_games(player, name, data, played_ms, modified_ms, description, version) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        insert->Bind(1, playerKey).Bind(2, filename).Bind(3, std::span<const std::uint8_t>(fresh.data));
        insert->Bind(4, fresh.playedMs).Bind(5, fresh.modifiedMs).Bind(6, fresh.description).Bind(7, fresh.version);
        insert->Run();
        current = std::move(fresh);
    }

    std::vector<StoredGame> conflicts;
    {
        // Conflicts come in the order they were written. Their table has no version column, so the
        // 0 is only a filler; the winner gets its version below.
        auto found = database.Prepare("SELECT data, played_ms, modified_ms, description FROM saved_game_conflicts "
                                      "WHERE player = ?1 AND name = ?2 ORDER BY rowid");
        found->Bind(1, playerKey).Bind(2, filename);
        while (found->Step()) conflicts.push_back({found->Blob(0), found->Int(1), found->Int(2), found->Text(3), 0});
    }
    if (!conflicts.empty()) {
        // The stored game starts as the winner and is replaced only by a strictly better copy, so
        // it survives ties and any other strategy. By playtime, the later save decides between
        // equals: against a stored 60000 ms, copies of 90000 ms saved at 900 and 950 leave the
        // second as winner.
        const StoredGame* winner = &*current;
        for (const auto& candidate : conflicts) {
            const bool better = strategy == ConflictResolutionStrategy::UseLongestPlaytime
                                    ? std::tie(candidate.playedMs, candidate.modifiedMs) >
                                          std::tie(winner->playedMs, winner->modifiedMs)
                                : strategy == ConflictResolutionStrategy::UseMostRecentlySaved
                                    ? candidate.modifiedMs > winner->modifiedMs
                                    : false;
            if (better) winner = &candidate;
        }
        // A copy, because the winner may point into the current game, which is overwritten below.
        // The version rises even if the stored game won, say from 3 to 4, so a handle opened
        // before this counts as stale when it commits.
        StoredGame resolved = *winner;
        resolved.version = current->version + 1;
        {
            auto update = database.Prepare(
                "UPDATE saved_games SET data = ?3, played_ms = ?4, modified_ms = ?5, description = ?6, version = ?7 "
                "WHERE player = ?1 AND name = ?2");
            update->Bind(1, playerKey).Bind(2, filename).Bind(3, std::span<const std::uint8_t>(resolved.data));
            update->Bind(4, resolved.playedMs).Bind(5, resolved.modifiedMs).Bind(6, resolved.description);
            update->Bind(7, resolved.version).Run();
        }
        // The losing copies go in the same transaction that stores the winner, so none is dropped
        // before the result is saved.
        auto clear = database.Prepare("DELETE FROM saved_game_conflicts WHERE player = ?1 AND name = ?2");
        clear->Bind(1, playerKey).Bind(2, filename).Run();
        current = std::move(resolved);
    }
    transaction.Commit();
    return Describe(filename, *current, true);
}

// The data source is ignored, as there is only the local database. The filename is set up front so
// that a refused request still says which game it was about.
void EmbeddedGameServices::OpenWithAutomaticConflictResolution(const std::string& filename, DataSource,
                                                               ConflictResolutionStrategy strategy,
                                                               OpenCallback callback) {
    const RequestStatus status = Rules::OpenRequest(configuration, signedIn, filename, faults);
    SavedGameMetadata metadata;
    metadata.Filename = filename;
    if (status == RequestStatus::Success) metadata = Open(filename, strategy);

    Answer([status, metadata = std::move(metadata), callback = std::move(callback)] {
        if (callback) callback(status, metadata);
    });
}

// Returns the data stored under the filename now, even if the handle was opened at an older
// version.
void EmbeddedGameServices::ReadBinaryData(const SavedGameMetadata& game, ReadCallback callback) {
    RequestStatus status = Rules::ReadRequest(configuration, signedIn, game, faults);
    std::vector<std::uint8_t> data;
    if (status == RequestStatus::Success) {
        if (auto stored = FindGame(game.Filename)) data = std::move(stored->data);
        else status = RequestStatus::NotFound;
    }

    Answer([status, data = std::move(data), callback = std::move(callback)] {
        if (callback) callback(status, data);
    });
}

// Writes the game if the handle's version is still the stored one, and otherwise keeps the data as
// a conflict. Both cases answer Success. A refused commit echoes the caller's metadata, marked as
// closed.
void EmbeddedGameServices::CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                        std::vector<std::uint8_t> data, CommitCallback callback) {
    RequestStatus status = Rules::CommitRequest(configuration, signedIn, game, data.size(), faults);
    SavedGameMetadata written = game;
    written.IsOpen = false;
    std::optional<StoredGame> stored;
    // The lookup runs only after the checks have passed, so wherever the status is still Success
    // below, stored holds a game.
    if (status == RequestStatus::Success && !(stored = FindGame(game.Filename))) status = RequestStatus::NotFound;

    if (status == RequestStatus::Success) {
        // Playtime and description left out of the update are taken from the handle, not from the
        // stored row. The modification time is the moment of the commit.
        StoredGame next{std::move(data), update.PlayedTime ? update.PlayedTime->count() : game.TotalTimePlayed.count(),
                        Rules::NowMs(), update.Description.value_or(game.Description), stored->version};
        SqliteDatabase::Transaction transaction(database);
        // With two handles opened at version 3, the first commit writes version 4. The second then
        // finds 4 where it expects 3, and its data goes to the conflicts without touching the
        // saved game.
        if (game.Version == stored->version) {
            next.version = stored->version + 1;
            auto write = database.Prepare(
                "UPDATE saved_games SET data = ?3, played_ms = ?4, modified_ms = ?5, description = ?6, version = ?7 "
                "WHERE player = ?1 AND name = ?2");
            write->Bind(1, playerKey).Bind(2, game.Filename).Bind(3, std::span<const std::uint8_t>(next.data));
            write->Bind(4, next.playedMs).Bind(5, next.modifiedMs).Bind(6, next.description).Bind(7, next.version);
            write->Run();
        } else {
            // Written from a stale handle: kept until the next open resolves it.
            auto keep = database.Prepare(
                "INSERT INTO saved_game_conflicts(player, name, data, played_ms, modified_ms, description) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
            keep->Bind(1, playerKey).Bind(2, game.Filename).Bind(3, std::span<const std::uint8_t>(next.data));
            keep->Bind(4, next.playedMs).Bind(5, next.modifiedMs).Bind(6, next.description).Run();
            // The answer carries the handle's old version, since the stored game did not advance
            // with this commit.
            next.version = game.Version;
        }
        transaction.Commit();
        written = Describe(game.Filename, next, false);
    }
    Answer([status, written = std::move(written), callback = std::move(callback)] {
        if (callback) callback(status, written);
    });
}

// Works at once, without a sign-in or a queued answer, and reports bad input by throwing. All
// names are checked before the transaction begins, so one bad name means nothing is written.
void EmbeddedGameServices::SeedScores(const std::string& leaderboardId, std::span<const SeededScore> players) {
    if (!Rules::ValidLeaderboardId(leaderboardId))
        throw std::invalid_argument("Leaderboard id must be 1 to " + std::to_string(Rules::MaxLeaderboardIdLength) +
                                    " characters");
    for (const auto& player : players) Rules::RequireDisplayName(player.Name, "Player name");
    SqliteDatabase::Transaction transaction(database);
    const std::int64_t board = BoardFor(leaderboardId);
    // Each entry goes through SubmitBest, so seeding again or repeating a name keeps the highest
    // value. Entries rank among equal values in the order given. A name equal to the profile's own
    // resolves to the local player and counts as that player's score.
    for (const auto& player : players) SubmitBest(board, PlayerKeyFor(player.Name, nullptr), player.Score);
    transaction.Commit();
}

} // namespace Sdk::GameServices
