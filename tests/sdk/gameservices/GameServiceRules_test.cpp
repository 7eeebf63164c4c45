/*
 * Checks the static rules that judge names, ids, requests and times, using plain values with no
 * backend and no pumping. Tables and paired calls show which input is accepted and, when a request
 * is wrong in several ways, which RequestStatus it gets.
 */
#include "sdk/gameservices/GameServiceRules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Sdk::GameServices;
using Rules = GameServiceRules;

TEST(GameServiceRules, NamesAndIdsWithinTheirLimits) {
    // The two flags are independent: a saved-game name may be longer, up to 100 bytes, but allows
    // fewer characters than a display name, which ends at 64 bytes.
    struct Case {
        std::string name;
        bool savedGame, displayName;
    };
    const std::vector<Case> cases = {
        {"GpgCloudSaveSystem-savedata", true, true},
        {"a.b_c~d-e", true, true},
        {std::string(100, 'x'), true, false},
        {std::string(101, 'x'), false, false},
        {std::string(64, 'x'), true, true},
        {"", false, false},
        {"../escape", false, true},
        {"a/b", false, true},
        {"with space", false, true},
        {"percent%41", false, true},
        {"Аня", false, true}, // UTF-8 is display text, not a file name
        {"tab\there", false, false},
        {std::string("del\x7f"), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::ValidSavedGameName(c.name), c.savedGame) << c.name;
        // The second argument becomes the subject of the exception's message.
        if (c.displayName) EXPECT_NO_THROW(Rules::RequireDisplayName(c.name, "Profile name")) << c.name;
        else EXPECT_THROW(Rules::RequireDisplayName(c.name, "Profile name"), std::invalid_argument) << c.name;
    }
    // Caught by hand because EXPECT_THROW checks the type but not the text. FAIL is reached only
    // if nothing was thrown.
    try {
        Rules::RequireDisplayName(std::string(65, 'x'), "Player name");
        FAIL() << "65 bytes is over the limit";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Player name must be 1 to 64 printable characters");
    }
    EXPECT_TRUE(Rules::ValidLeaderboardId(std::string(128, 'b')));
    EXPECT_FALSE(Rules::ValidLeaderboardId(std::string(129, 'b')));
    EXPECT_FALSE(Rules::ValidLeaderboardId(""));
}

// Which answer a request gets when several things are wrong with it at once.
TEST(GameServiceRules, RequestsAnswerTheFirstRefusalInOrder) {
    ClientConfiguration on{true}, off{false};
    FaultPlan none, failing;
    failing.OpenFailure = failing.ReadFailure = failing.CommitFailure = RequestStatus::TimeoutError;
    SavedGameMetadata open, closed;
    open.Filename = closed.Filename = "slot";
    open.IsOpen = true;
    // Copied after IsOpen is set, so the name is the only thing wrong with this handle.
    SavedGameMetadata badName = open;
    badName.Filename = "a/b";

    // Each call removes the problem that the one before answered: saved games off, signed out, bad
    // name, injected fault. The last has nothing left to refuse.
    EXPECT_EQ(Rules::OpenRequest(off, false, "a/b", failing), RequestStatus::Unsupported);
    EXPECT_EQ(Rules::OpenRequest(on, false, "a/b", failing), RequestStatus::AuthenticationError);
    EXPECT_EQ(Rules::OpenRequest(on, true, "a/b", failing), RequestStatus::BadInputError);
    EXPECT_EQ(Rules::OpenRequest(on, true, "slot", failing), RequestStatus::TimeoutError);
    EXPECT_EQ(Rules::OpenRequest(on, true, "slot", none), RequestStatus::Success);

    EXPECT_EQ(Rules::ReadRequest(off, true, open, none), RequestStatus::Unsupported);
    // A closed handle is refused before the injected TimeoutError gets its turn.
    EXPECT_EQ(Rules::ReadRequest(on, true, closed, failing), RequestStatus::BadInputError);
    EXPECT_EQ(Rules::ReadRequest(on, true, badName, none), RequestStatus::BadInputError);
    EXPECT_EQ(Rules::ReadRequest(on, true, open, failing), RequestStatus::TimeoutError);
    EXPECT_EQ(Rules::ReadRequest(on, true, open, none), RequestStatus::Success);

    EXPECT_EQ(Rules::CommitRequest(on, false, open, 0, none), RequestStatus::AuthenticationError);
    // The size limit is inclusive. One byte more is bad input, and that outranks the injected
    // fault.
    EXPECT_EQ(Rules::CommitRequest(on, true, open, Rules::MaxSavedGameBytes, none), RequestStatus::Success);
    EXPECT_EQ(Rules::CommitRequest(on, true, open, Rules::MaxSavedGameBytes + 1, failing),
              RequestStatus::BadInputError);
    EXPECT_EQ(Rules::CommitRequest(on, true, closed, 1, none), RequestStatus::BadInputError);
    EXPECT_EQ(Rules::CommitRequest(on, true, open, 1, failing), RequestStatus::TimeoutError);

    using Collection = LeaderboardCollection;
    using Span = LeaderboardTimeSpan;
    // Being signed out hides the empty id, the zero rows and the unsupported collection and span.
    // Once signed in, bad input comes before Unsupported.
    EXPECT_EQ(Rules::ScoresRequest(false, "", 0, Collection::Social, Span::Daily), RequestStatus::AuthenticationError);
    EXPECT_EQ(Rules::ScoresRequest(true, "", 1, Collection::Social, Span::Daily), RequestStatus::BadInputError);
    EXPECT_EQ(Rules::ScoresRequest(true, "b", 0, Collection::Public, Span::AllTime), RequestStatus::BadInputError);
    EXPECT_EQ(Rules::ScoresRequest(true, "b", Rules::MaxRowCount + 1, Collection::Public, Span::AllTime),
              RequestStatus::BadInputError);
    // The highest allowed row count passes, which leaves the Social collection as the reason to
    // refuse.
    EXPECT_EQ(Rules::ScoresRequest(true, "b", Rules::MaxRowCount, Collection::Social, Span::AllTime),
              RequestStatus::Unsupported);
    EXPECT_EQ(Rules::ScoresRequest(true, "b", 1, Collection::Public, Span::Weekly), RequestStatus::Unsupported);
    EXPECT_EQ(Rules::ScoresRequest(true, "b", 1, Collection::Public, Span::AllTime), RequestStatus::Success);
}

TEST(GameServiceRules, TimesAreMillisecondsSinceTheUnixEpoch) {
    // The trailing 123 shows that milliseconds survive the conversion instead of being cut to
    // whole seconds.
    EXPECT_EQ(Rules::FromMs(1'700'000'000'123).time_since_epoch(), std::chrono::milliseconds(1'700'000'000'123));
    const std::int64_t before = Rules::NowMs();
    const auto now = std::chrono::system_clock::now();
    // `before` was read first, so converting it back must not give a later time than `now`.
    EXPECT_LE(Rules::FromMs(before), now);
    EXPECT_GT(before, 1'700'000'000'000); // after November 2023: the epoch is 1970's
}

} // namespace
