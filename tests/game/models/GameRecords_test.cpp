/*
 * Checks how game states and settings are turned into stored records and back, against reference
 * files and hand-built bytes. Most tests decode bytes with RecordFormat::Read, compare the fields,
 * and encode again with Write to compare whole byte vectors. Read has three outcomes that the
 * tests keep apart: an object, a null pointer when the record holds the other class, and a
 * RecordDecodingError carrying an offset when the bytes do not decode. The last tests compare
 * RecordFormat with the general reader and writer in GameRecords, which must agree with it on
 * bytes and values.
 */
#include "game/models/GameRecords.h"
#include "game/models/StoredBonus.h"

#include "common/persistence/NrbfDocument.h"
#include "common/persistence/RecordDecodingError.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using Assets::Common::Scripts::Models::DateTimeOffset;
using Assets::Common::Scripts::Serialization::RecordDecodingError;
using Assets::Common::Scripts::Serialization::RecordFormat;
using Assets::Scripts::Models::GameSettings;
using Assets::Scripts::Models::States::GameState;
using TestSupport::ReferenceRecord;

namespace {

// Midnight of 1 January 2024 in ticks of 100 nanoseconds counted from the start of year 1, so one
// second is 10000000.
constexpr std::int64_t NewYear2024 = 638396640000000000;
// The full library name as it stands in a record; the bonus names expected further down keep only
// the part before the first comma.
const std::string Lib = "Tolvenark.Brevantolmirade, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

std::vector<std::uint8_t> Encode(const GameState& state) {
    std::vector<std::uint8_t> out;
    RecordFormat<GameState>::Write(state, out);
    return out;
}

std::vector<std::uint8_t> Encode(const GameSettings& settings) {
    std::vector<std::uint8_t> out;
    RecordFormat<GameSettings>::Write(settings, out);
    return out;
}

std::vector<std::string> BonusClasses(const GameState& state) {
    std::vector<std::string> names;
    for (const auto& bonus : state.RoomState.Bonuses)
        names.push_back(std::string(bonus->StoredClass().name) + " @ " +
                        std::string(bonus->StoredClass().library.substr(0, bonus->StoredClass().library.find(','))));
    return names;
}

// Holds the same values as gamestate-typical.data, which lets tests compare its encoding with that
// file; changing a number here breaks them.
GameState Typical() {
    GameState state;
    state.LastSaveDate = DateTimeOffset(NewYear2024, 0);
    state.RoomState.AdsWatchedCount = 1234;
    state.RoomState.CurrentUsersCount = 56789;
    return state;
}

// What one reference file must decode to. The version is optional because a state without one
// differs from a state whose version is an empty string.
struct StateFile {
    const char* file;
    std::int64_t count;
    std::uint64_t users;
    std::optional<std::string> version;
    const char* date;
    std::vector<std::string> bonuses;
    const char* reencodesAs; // the file our writer reproduces from the decoded state, or null
};

const std::string Double = "Assets.Scripts.Models.Bonuses.DoubleRewardBonus @ Tolvenark.Brevantolmirade";
const std::string Golden = "Assets.Scripts.Models.Bonuses.GoldenPillarBonus @ Tolvenark.Brevantolmirade";
const std::string Foreign = "Foreign.Platform.ForeignBonus @ Foreign.Platform";

// The rows take the counters to both ends of their 64-bit ranges and the date from its first tick
// to its last. Where the last column names a different file, as with gamestate-stale-tail.data and
// gamestate-typical.data, the two decode to the same state, so what sets the bytes apart is not
// kept. A null there means the written bytes are not compared at all.
const StateFile StateFiles[] = {
    {"gamestate-new.data", 0, 0, std::nullopt, "0001-01-01T00:00:00.0000000+00:00", {}, "gamestate-new.data"},
    {"gamestate-typical.data",
     1234,
     56789,
     std::nullopt,
     "2024-01-01T00:00:00.0000000+00:00",
     {},
     "gamestate-typical.data"},
    {"gamestate-extremes.data",
     std::numeric_limits<std::int64_t>::max(),
     std::numeric_limits<std::uint64_t>::max(),
     std::nullopt,
     "9999-12-31T23:59:59.9999999+00:00",
     {},
     "gamestate-extremes.data"},
    {"gamestate-negative.data",
     std::numeric_limits<std::int64_t>::min(),
     0,
     std::nullopt,
     "0001-01-01T00:00:00.0010000+00:00",
     {},
     "gamestate-negative.data"},
    {"gamestate-version.data",
     1234,
     56789,
     "0.9 beta \u2713",
     "2024-01-01T00:00:00.0000000+00:00",
     {},
     "gamestate-version.data"},
    {"gamestate-offset.data",
     1234,
     56789,
     std::nullopt,
     "2024-06-15T12:34:56.7891234-03:30",
     {},
     "gamestate-offset.data"},
    {"gamestate-bonuses.data",
     1234,
     56789,
     std::nullopt,
     "2024-01-01T00:00:00.0000000+00:00",
     {Double, Double, Golden, Foreign},
     nullptr},
    {"gamestate-bonuses-one-null.data",
     1234,
     56789,
     std::nullopt,
     "2024-01-01T00:00:00.0000000+00:00",
     {Golden, Double, Golden},
     "gamestate-bonuses-one-null.data"},
    {"gamestate-bonuses-long-null-run.data",
     1234,
     56789,
     std::nullopt,
     "2024-01-01T00:00:00.0000000+00:00",
     {Double},
     nullptr},
    {"gamestate-stale-tail.data",
     1234,
     56789,
     std::nullopt,
     "2024-01-01T00:00:00.0000000+00:00",
     {},
     "gamestate-typical.data"},
};

} // namespace

TEST(GameRecords, ReadsEveryReferenceStateAndWritesTheSameBytesBack) {
    for (const StateFile& expected : StateFiles) {
        // Names the file in the failure output, since the checks below are shared by all rows.
        SCOPED_TRACE(expected.file);
        const auto bytes = ReferenceRecord(expected.file);
        const std::shared_ptr<GameState> state = RecordFormat<GameState>::Read(bytes);
        // Stops the test here on a null pointer, which the lines below would dereference.
        ASSERT_TRUE(state);
        EXPECT_EQ(state->RoomState.AdsWatchedCount, expected.count);
        EXPECT_EQ(state->RoomState.CurrentUsersCount, expected.users);
        EXPECT_EQ(state->Version(), expected.version);
        EXPECT_EQ(state->LastSaveDate.ToRoundTripString(), expected.date);
        EXPECT_EQ(BonusClasses(*state), expected.bonuses);
        // The score is not part of the stored record, so a decoded state has none whatever the
        // file.
        EXPECT_FALSE(state->RoomState.PlayerScore.has_value());
        if (expected.reencodesAs) {
            EXPECT_EQ(Encode(*state), ReferenceRecord(expected.reencodesAs));
        }
    }
}

// The first three files must come back byte for byte, while the last one shares its expected
// output with the muted Russian file.
TEST(GameRecords, ReadsEveryReferenceSettingsRecord) {
    struct Case {
        const char* file;
        int language;
        bool sound;
        const char* reencodesAs;
    };
    const Case cases[] = {
        {"settings-new.data", 0, true, "settings-new.data"},
        {"settings-english.data", 10, true, "settings-english.data"},
        {"settings-russian-muted.data", 30, false, "settings-russian-muted.data"},
        // Another platform's language enumeration: read by its value__, written back under ours.
        {"settings-foreign-platform.data", 30, false, "settings-russian-muted.data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto settings = RecordFormat<GameSettings>::Read(ReferenceRecord(c.file));
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->Language, c.language);
        EXPECT_EQ(settings->IsSoundEnabled, c.sound);
        EXPECT_EQ(Encode(*settings), ReferenceRecord(c.reencodesAs));
    }
}

TEST(GameRecords, WritesFreshRecordsAsTheReferenceSerializerDoes) {
    EXPECT_EQ(Encode(GameState{}), ReferenceRecord("gamestate-new.data"));
    GameState typical = Typical();
    // The typical state with a score added must still encode to the file of the state without one.
    typical.RoomState.PlayerScore = Sdk::GameServices::Score{};
    typical.RoomState.PlayerScore->Rank = 7;
    EXPECT_EQ(Encode(typical), ReferenceRecord("gamestate-typical.data")) << "the score is never stored";
    GameSettings english;
    english.Language = 10;
    EXPECT_EQ(Encode(english), ReferenceRecord("settings-english.data"));
}

// Pins the values a fresh object starts with, which are also what gamestate-new.data and
// settings-new.data hold; a changed default would alter the bytes written for a new player.
TEST(GameRecords, NewStateHasTheDefaults) {
    const GameState state;
    EXPECT_EQ(state.RoomState.AdsWatchedCount, 0);
    EXPECT_TRUE(state.RoomState.Bonuses.empty());
    EXPECT_EQ(state.RoomState.CurrentUsersCount, 0u);
    EXPECT_FALSE(state.RoomState.PlayerScore.has_value());
    EXPECT_FALSE(state.Version().has_value());
    EXPECT_EQ(state.LastSaveDate.ToRoundTripString(), "0001-01-01T00:00:00.0000000+00:00");
    const GameSettings settings;
    EXPECT_EQ(settings.Language, 0);
    EXPECT_TRUE(settings.IsSoundEnabled);
}

// Looks into the encoded record itself rather than decoding it to a GameState, so that an error
// made alike by reader and writer cannot hide.
TEST(GameRecords, StoresTheSaveDateAsUtcTicksAndOffset) {
    const auto bytes = Encode(Typical());
    const Assets::Common::Scripts::Serialization::NrbfDocument document(bytes);
    const auto root = document.Root();
    // The member name carries the base class as a prefix, because the date is a private backing
    // field declared in BaseGameState and not in GameState.
    const auto date = root.Member("BaseGameState+<LastSaveDate>k__BackingField").Record();
    // The date is a value nested in the state's record, and its id is negative, unlike the ids of
    // objects that others refer to.
    EXPECT_EQ(date.Id(), -4);
    EXPECT_EQ(date.Member("DateTime").DateTime(), static_cast<std::uint64_t>(NewYear2024));
    EXPECT_EQ(date.Member("OffsetMinutes").Int16(), 0);
}

TEST(GameRecords, RoundTripsBonusesAndVersion) {
    GameState state = Typical();
    // An empty version must come back as an empty string and not as a missing one.
    state.SetVersion("");
    // Indexes 1 and 3 give the game's own bonus and 0, 2 and 4 one from another library, so
    // classes of two libraries alternate and the order is checked too.
    for (int i = 0; i < 5; ++i)
        state.RoomState.Bonuses.push_back(std::make_shared<Assets::Scripts::Models::Bonuses::StoredBonus>(
            i % 2 ? "Assets.Scripts.Models.Bonuses.DoubleRewardBonus" : "Other.Bonus",
            i % 2 ? Lib : "Other, Version=1.0.0.0"));
    const auto bytes = Encode(state);
    const auto back = RecordFormat<GameState>::Read(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Version(), std::optional<std::string>(""));
    EXPECT_EQ(BonusClasses(*back), BonusClasses(state));
    // Encoding the decoded state again must give the same bytes, which also covers what the name
    // comparison above leaves out, such as the full library text.
    EXPECT_EQ(Encode(*back), bytes);
}

// A well-formed record of the wrong class is not an error: the caller gets null and no exception,
// and must check for it.
TEST(GameRecords, ARecordOfTheOtherClassReadsAsEmpty) {
    EXPECT_EQ(RecordFormat<GameSettings>::Read(ReferenceRecord("gamestate-typical.data")), nullptr);
    EXPECT_EQ(RecordFormat<GameState>::Read(ReferenceRecord("settings-english.data")), nullptr);
}

TEST(GameRecords, EveryTruncationOfARealFileIsADecodingError) {
    for (const char* file : {"gamestate-bonuses.data", "gamestate-version.data", "settings-foreign-platform.data"}) {
        const auto bytes = ReferenceRecord(file);
        // Runs over every length from 0, the empty input, to one byte short of the file, so that
        // no cut can be taken for a complete record.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const std::span<const std::uint8_t> cut(bytes.data(), length);
            try {
                if (std::string(file).starts_with("settings")) RecordFormat<GameSettings>::Read(cut);
                else RecordFormat<GameState>::Read(cut);
                ADD_FAILURE() << file << " cut to " << length << " bytes decoded";
            } catch (const RecordDecodingError& error) {
                // The offset may equal the length, since a reader that runs out of input stops
                // just past the last byte.
                EXPECT_LE(error.Offset(), length) << file << " cut to " << length;
            }
        }
    }
}

namespace {

// Throws when the pattern is missing; returning the end position would let the caller write past
// the buffer, and a changed reference file would then show up as a confusing failure.
std::size_t Find(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& pattern) {
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    if (at == bytes.end()) throw std::logic_error("pattern not in the reference file");
    return static_cast<std::size_t>(at - bytes.begin());
}

// Returns "decoded" on success, so an unexpectedly accepted record fails the caller's text search
// with a readable message. Exceptions of other types pass through and fail the test.
std::string DecodeError(const std::vector<std::uint8_t>& bytes) {
    try {
        RecordFormat<GameState>::Read(bytes);
        return "decoded";
    } catch (const RecordDecodingError& error) {
        return error.what();
    }
}

} // namespace

// The damaged records stay well formed as bytes but contradict themselves, so the checks on
// references, sizes and ranges are what must catch them.
TEST(GameRecords, RefusesStatesThatDoNotMapOntoTheRecords) {
    // Each case overwrites the bytes that stand `offset` past the first place of `marker`.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> marker;
        std::size_t offset;
        std::vector<std::uint8_t> written;
        const char* reason;
    };
    // Byte 9 starts a reference and a four-byte id follows, low byte first. In the first case 09
    // 03 00 00 00 with offset 1 turns the id 3 into 1, the state itself. In the third the offset 5
    // skips the whole reference and changes the list size after it to 2. The bytes 85 03 read as
    // 0x0385, which is 901, one minute over fourteen hours (840 + 60 would be fifteen). The id
    // 0x42 is 66, which no object has.
    const Case cases[] = {
        {"room state is the state itself", {0x09, 0x03, 0, 0, 0}, 1, {0x01}, "cyclic reference to object 1"},
        {"room state is the slot array",
         {0x09, 0x03, 0, 0, 0},
         1,
         {0x06},
         "expected a Assets.Scripts.Models.States.RoomState record"},
        {"list larger than its slots", {0x09, 0x06, 0, 0, 0}, 5, {0x02}, "list size 2 outside its slot array of 0"},
        // Past the date's eight bytes of ticks, its offset in minutes.
        {"offset beyond fourteen hours", {0x0d, 0x07}, 2 + 8, {0x85, 0x03}, "offset out of range: 901 minutes"},
        {"dangling list", {0x09, 0x05, 0, 0, 0}, 1, {0x42}, "reference to object 66"},
    };
    for (const Case& c : cases) {
        auto bytes = ReferenceRecord("gamestate-typical.data");
        // Overwrites in place and never inserts, so the bytes after the change keep their
        // positions.
        std::copy(c.written.begin(), c.written.end(), bytes.begin() + Find(bytes, c.marker) + c.offset);
        const std::string error = DecodeError(bytes);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // The text must begin with the position of the failure, not merely contain it.
        EXPECT_EQ(error.rfind("offset ", 0), 0u) << c.name << ": " << error;
    }
}

// Builds a valid state by hand with ids and an object order unlike those of the game's own writer.
// The reader has to resolve references by id, forwards and backwards, and may not count on fixed
// numbers or positions.
TEST(GameRecords, AcceptsAnyUniqueIdNumbering) {
    using TestSupport::RecordBytes;
    const std::string list =
        "System.Collections.Generic.List`1[[Assets.Scripts.Models.Bonuses.BaseBonus, " + Lib + "]]";
    RecordBytes b;
    // The root is object 77, and 5 is the library id that the class records below point back to.
    b.Header(77).Library(5, Lib);
    // The state, its room by reference 1000, the date nested as -3.
    b.U8(5).I32(77).Text("Assets.Scripts.Models.States.GameState").I32(3);
    b.Text("<RoomState>k__BackingField")
        .Text("BaseGameState+<Version>k__BackingField")
        .Text("BaseGameState+<LastSaveDate>k__BackingField");
    // The type codes come first and their details after: 4 is a class, given by name and library
    // id, 1 a string, which needs no details, and 3 a system class, given by name only.
    b.Raw({4, 1, 3}).Text("Assets.Scripts.Models.States.RoomState").I32(5).Text("System.DateTimeOffset").I32(5);
    // Values follow in member order: a reference to the room, 1000, which is defined only further
    // down, then the string "v7" as object 12.
    b.U8(9).I32(1000).U8(6).I32(12).Text("v7");
    // Both date members are primitive (0), of the types DateTime (13) and Int16 (7).
    b.U8(4).I32(-3).Text("System.DateTimeOffset").I32(2).Text("DateTime").Text("OffsetMinutes").Raw({0, 0, 13, 7});
    // The added 36000000000 ticks are one hour, so the moment is 01:00 UTC, and an offset of 60
    // minutes makes it read 02:00 +01:00 in the check below.
    b.I64(NewYear2024 + 36000000000).I16(60);
    // The slot array comes before the list that names it.
    b.U8(7)
        .I32(900)
        .U8(0)
        .I32(1)
        .I32(2)
        .U8(4)
        .Text("Assets.Scripts.Models.Bonuses.BaseBonus")
        .I32(5)
        .U8(9)
        .I32(31)
        .U8(10);
    // The array above has two slots: a reference to this object, 31, and a null (10). The bonus
    // has no members, so the record is only its name, a zero count and its library.
    b.U8(5).I32(31).Text("Assets.Scripts.Models.Bonuses.DoubleRewardBonus").I32(0).I32(5);
    b.U8(5).I32(1000).Text("Assets.Scripts.Models.States.RoomState").I32(3);
    b.Text("<AdsWatchedCount>k__BackingField")
        .Text("<Bonuses>k__BackingField")
        .Text("<CurrentUsersCount>k__BackingField");
    // Types are primitive, system class, primitive, detailed as Int64 (9), the list's name and
    // UInt64 (16). The values are 42 ads, a reference to list 2 and 7 users.
    b.Raw({0, 3, 0}).U8(9).Text(list).U8(16).I32(5).I64(42).U8(9).I32(2).I64(7);
    b.U8(4).I32(2).Text(list).I32(3).Text("_items").Text("_size").Text("_version").Raw({4, 0, 0});
    // The list points back to array 900 and states a size of 1, so the null in the second slot
    // lies beyond its contents and only one bonus is expected.
    b.Text("Assets.Scripts.Models.Bonuses.BaseBonus[]").I32(5).U8(8).U8(8).U8(9).I32(900).I32(1).I32(1);
    // Record type 11 ends the message.
    b.U8(11);
    const auto state = RecordFormat<GameState>::Read(b.bytes);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->RoomState.AdsWatchedCount, 42);
    EXPECT_EQ(state->RoomState.CurrentUsersCount, 7u);
    EXPECT_EQ(state->Version(), std::optional<std::string>("v7"));
    EXPECT_EQ(state->LastSaveDate.ToRoundTripString(), "2024-01-01T02:00:00.0000000+01:00");
    EXPECT_EQ(BonusClasses(*state), std::vector<std::string>{Double});
}

TEST(GameRecords, TheGamesOwnFormTakesTheShortPathWithTheSameBytesAndValues) {
    struct Case {
        std::int64_t count;
        std::uint64_t users;
        std::int64_t ticks;
        std::int16_t offset;
    };
    // A minute has 600000000 ticks and 840 minutes are fourteen hours, the largest offset allowed.
    // In the third case ticks plus offset come to exactly MaxTicks, and in the last 840 - 840
    // gives 0, so the date touches both ends of its range.
    const Case cases[] = {
        {0, 0, 0, 0},
        {1234, 56789, NewYear2024, 0},
        {-1, std::numeric_limits<std::uint64_t>::max(), DateTimeOffset::MaxTicks - 600000000LL * 840, 840},
        {std::numeric_limits<std::int64_t>::min(), 1, 600000000LL * 840, -840}};
    for (const Case& c : cases) {
        GameState state;
        state.RoomState.AdsWatchedCount = c.count;
        state.RoomState.CurrentUsersCount = c.users;
        state.LastSaveDate = DateTimeOffset(c.ticks, c.offset);
        std::vector<std::uint8_t> full;
        // GameRecords::Write is called directly as the yardstick, and RecordFormat must produce
        // the same bytes.
        Assets::Scripts::Models::GameRecords::Write(state, full);
        EXPECT_EQ(Encode(state), full) << c.count;
        const auto shortPath = RecordFormat<GameState>::Read(full);
        // The same bytes are read both ways, so a date that only one of the readers gets wrong
        // shows up as a difference.
        const auto fullPath = Assets::Scripts::Models::GameRecords::ReadGameState(full);
        ASSERT_TRUE(shortPath && fullPath);
        EXPECT_EQ(shortPath->RoomState.AdsWatchedCount, c.count);
        EXPECT_EQ(shortPath->RoomState.CurrentUsersCount, c.users);
        EXPECT_EQ(shortPath->LastSaveDate, fullPath->LastSaveDate);
    }
}

TEST(GameRecords, SettingsTakeTheShortPathOnlyForAPlainBoolean) {
    auto bytes = ReferenceRecord("settings-english.data");
    // The sound flag is the last member and the end marker takes one byte after it, hence the
    // position two from the end.
    bytes[bytes.size() - 2] = 2; // IsSoundEnabled stored as 2: any non-zero byte is true
    const auto settings = RecordFormat<GameSettings>::Read(bytes);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->IsSoundEnabled);
    EXPECT_EQ(settings->Language, 10);
}
