/*
 * Writes game state and settings as NRBF records and reads them back, by a general path and a
 * quick one. In the general path, record classes pair a member list with a writer that emits the
 * values in the same order, while the readers look members up by name. The quick path, in the
 * RecordFormat functions at the end, works through a template with numeric slots and falls back to
 * the general path when the data does not fit. The templates are built by calling
 * GameRecords::Write, so a change of layout there reaches both paths.
 */
#include "game/models/GameRecords.h"

#include "common/persistence/NrbfDocument.h"
#include "common/persistence/NrbfWriter.h"
#include "common/persistence/RecordTemplate.h"
#include "common/persistence/SystemRecords.h"
#include "game/models/StoredBonus.h"

#include <array>
#include <bit>

namespace Assets::Scripts::Models {

using namespace Common::Scripts::Serialization;
using States::BonusList;
using States::GameState;
using States::RoomState;

namespace {

// A library's display name starts with its short name, up to the first comma; stored records
// name ours with any version.
constexpr std::string_view LibraryShortName = GameRecords::Library.substr(0, GameRecords::Library.find(','));

[[gnu::always_inline]] inline bool InGameLibrary(std::string_view library) {
    constexpr std::size_t size = LibraryShortName.size();
    return library.size() >= size && SameText(library.substr(0, size), LibraryShortName) &&
           (library.size() == size || library[size] == ',');
}

[[gnu::always_inline]] inline bool SameClass(const ClassName& type, std::string_view name) {
    return SameText(type.name, name) && InGameLibrary(type.library);
}

// A list's slot array grows as List<T>.Add grows it: 4, then doubling.
std::int32_t ListCapacity(std::size_t count) {
    // bit_ceil rounds up to a power of two: 1 bonus gives 4 slots, 5 give 8, and 8 stay at 8.
    return count == 0 ? 0 : static_cast<std::int32_t>(std::max<std::size_t>(4, std::bit_ceil(count)));
}

// The name depends on the object here: a bonus is written under the class it reports, so one read
// from a stored state goes back under the same class. The empty member list and the empty
// WriteMembers must stay in step.
class BonusRecord final : public RecordClass {
public:
    ClassName Name(const void* object) const override {
        return static_cast<const Bonuses::BaseBonus*>(object)->StoredClass();
    }
    std::span<const MemberSchema> Members(const void*) const override { return {}; }
    void WriteMembers(const void*, NrbfWriter&) const override {}
};

// Writes the slot array inside a stored list, taking the BonusList itself as its object. Length
// reports the capacity and not the number of bonuses, so WriteElements has to emit exactly that
// many items.
class BonusArrayRecord final : public RecordArrayClass {
public:
    explicit BonusArrayRecord(const BonusRecord& bonus) : bonus(bonus) {}
    MemberType ElementType(const void*) const override {
        return MemberType::Class(GameRecords::BaseBonusClass, GameRecords::Library);
    }
    std::int32_t Length(const void* object) const override {
        return ListCapacity(static_cast<const BonusList*>(object)->size());
    }
    void WriteElements(const void* object, NrbfWriter& writer) const override {
        const auto& list = *static_cast<const BonusList*>(object);
        for (const auto& element : list) {
            if (element) writer.Reference(element.get(), bonus);
            else writer.Null();
        }
        // Fills the unused slots up to the declared length: 3 bonuses give a length of 4, so one
        // null follows them.
        for (std::size_t i = list.size(); i < static_cast<std::size_t>(ListCapacity(list.size())); ++i) writer.Null();
    }

private:
    const BonusRecord& bonus;
};

class BonusListRecord final : public RecordClass {
public:
    BonusListRecord() : layout(GameRecords::BaseBonusClass, GameRecords::Library), array(bonus) {}
    const ListRecordLayout& Layout() const { return layout; }
    ClassName Name(const void*) const override { return layout.Name(); }
    std::span<const MemberSchema> Members(const void*) const override { return layout.Members(); }
    void WriteMembers(const void* object, NrbfWriter& writer) const override {
        const auto& list = *static_cast<const BonusList*>(object);
        // The slot array has no object of its own, so it goes out under the list's address with a
        // different record class.
        writer.Reference(&list, array);
        writer.Int32(static_cast<std::int32_t>(list.size()));
        writer.Int32(static_cast<std::int32_t>(list.size())); // one change per added bonus
    }

private:
    ListRecordLayout layout;
    // array keeps a reference to this record, so the two live in the same object.
    BonusRecord bonus;
    BonusArrayRecord array;
};

// Stored field names in the form .NET binary serialization gives them: the backing field of an
// auto-property and, for a private field inherited from a base class, that class's name and a plus
// sign in front. The readers look members up by these texts, so changing one breaks the reading of
// records already stored.
constexpr std::string_view AdsWatchedCountMember = "<AdsWatchedCount>k__BackingField";
constexpr std::string_view BonusesMember = "<Bonuses>k__BackingField";
constexpr std::string_view CurrentUsersCountMember = "<CurrentUsersCount>k__BackingField";
constexpr std::string_view RoomStateMember = "<RoomState>k__BackingField";
constexpr std::string_view VersionMember = "BaseGameState+<Version>k__BackingField";
constexpr std::string_view LastSaveDateMember = "BaseGameState+<LastSaveDate>k__BackingField";
constexpr std::string_view LanguageMember = "BaseGameSettings+<Language>k__BackingField";
constexpr std::string_view IsSoundEnabledMember = "BaseGameSettings+<IsSoundEnabled>k__BackingField";

// A class of the game's library with one member list, `Record::members`, whose values
// `Record::Write` writes from a `T`.
template <class Record, class T>
class GameClassRecord : public RecordClass {
public:
    explicit GameClassRecord(std::string_view name) : name(name) {}
    ClassName Name(const void*) const final { return {name, GameRecords::Library}; }
    std::span<const MemberSchema> Members(const void*) const final { return Self().members; }
    void WriteMembers(const void* object, NrbfWriter& writer) const final {
        Self().Write(*static_cast<const T*>(object), writer);
    }

private:
    // The cast is valid only while Record is the class deriving from this one. Record also
    // befriends this base, which lets Members reach its private list.
    const Record& Self() const { return static_cast<const Record&>(*this); }

    // A view and not a copy, so the text must outlive the record; the constructors here pass
    // static constants.
    std::string_view name;
};

class RoomStateRecord final : public GameClassRecord<RoomStateRecord, RoomState> {
public:
    RoomStateRecord()
        : GameClassRecord(GameRecords::RoomStateClass),
          members{{
              {AdsWatchedCountMember, MemberType::Primitive(PrimitiveType::Int64)},
              {BonusesMember, list.Layout().AsMemberType()},
              {CurrentUsersCountMember, MemberType::Primitive(PrimitiveType::UInt64)},
          }} {}
    // The values must follow the order of members, because NRBF lists the names in the class
    // description and then stores the values by position alone.
    void Write(const RoomState& room, NrbfWriter& writer) const {
        writer.Int64(room.AdsWatchedCount);
        writer.Reference(&room.Bonuses, list);
        writer.UInt64(room.CurrentUsersCount);
    }

private:
    friend GameClassRecord;

    // Declared before members, whose initializer calls list.Layout(). Fields are constructed in
    // order of declaration, so swapping the two would read a list that does not exist yet.
    BonusListRecord list;
    std::array<MemberSchema, 3> members;
};

class GameStateRecord final : public GameClassRecord<GameStateRecord, GameState> {
public:
    GameStateRecord() : GameClassRecord(GameRecords::GameStateClass) {}
    void Write(const GameState& state, NrbfWriter& writer) const {
        writer.Reference(&state.RoomState, room);
        // A missing version is stored as null, which keeps it apart from an empty text; ReadState
        // maps null back to no version.
        if (const auto& version = state.Version()) writer.String(*version);
        else writer.Null();
        writer.Nested(&state.LastSaveDate, DateTimeOffsetRecord::Instance());
    }

private:
    friend GameClassRecord;

    static constexpr std::array<MemberSchema, 3> members{{
        {RoomStateMember, MemberType::Class(GameRecords::RoomStateClass, GameRecords::Library)},
        {VersionMember, MemberType::String()},
        {LastSaveDateMember, DateTimeOffsetRecord::Type},
    }};
    RoomStateRecord room;
};

// Stops the build where int and std::int32_t differ in size; the language below is stored as a
// std::int32_t.
static_assert(sizeof(int) == sizeof(std::int32_t));

class GameSettingsRecord final : public GameClassRecord<GameSettingsRecord, GameSettings> {
public:
    GameSettingsRecord() : GameClassRecord(GameRecords::GameSettingsClass) {}
    void Write(const GameSettings& settings, NrbfWriter& writer) const {
        // Nested takes an address, so the language is first copied into a variable of the stored
        // width.
        const std::int32_t language = settings.Language;
        static const EnumRecord languageRecord{GameRecords::LanguageEnumeration};
        writer.Nested(&language, languageRecord);
        writer.Boolean(settings.IsSoundEnabled);
    }

private:
    friend GameClassRecord;

    static constexpr std::array<MemberSchema, 2> members{{
        {LanguageMember,
         MemberType::Class(GameRecords::LanguageEnumeration.name, GameRecords::LanguageEnumeration.library)},
        {IsSoundEnabledMember, MemberType::Primitive(PrimitiveType::Boolean)},
    }};
};

// Built on the first call and shared by later ones. C++ makes this initialization thread-safe, and
// the schema is constant afterwards.
const GameStateRecord& GameStateSchema() {
    static const GameStateRecord schema;
    return schema;
}

const GameSettingsRecord& GameSettingsSchema() {
    static const GameSettingsRecord schema;
    return schema;
}

void ReadRoom(const ValueView& value, RoomState& room) {
    const RecordView record = value.Record();
    if (record.Kind() != RecordKind::Class || !SameClass(record.Class(), GameRecords::RoomStateClass))
        value.Fail("expected a " + std::string(GameRecords::RoomStateClass) + " record");
    room.AdsWatchedCount = record.Member(AdsWatchedCountMember).Int64();
    room.CurrentUsersCount = record.Member(CurrentUsersCountMember).UInt64();
    // The room may already hold bonuses from earlier use. Clearing them before the null check
    // means that a stored null list gives an empty one.
    room.Bonuses.clear();
    const std::optional<RecordView> list = record.Member(BonusesMember).OptionalRecord();
    if (!list) return;
    const ListRecordLayout::Contents contents = ListRecordLayout::Read(*list);
    room.Bonuses.reserve(static_cast<std::size_t>(contents.size));
    // Only the first contents.size slots are read, since the rest is spare capacity: a list of 3
    // in an array of 4 reads items 0 to 2.
    for (std::int32_t i = 0; i < contents.size; ++i) {
        const ValueView element = contents.items.Item(static_cast<std::size_t>(i));
        const RecordView bonus = element.Record();
        // Bonus classes outside the system libraries are accepted whatever their name, because
        // only the name and library are kept and no fields are read.
        if (bonus.Kind() != RecordKind::Class || bonus.Class().IsSystem())
            element.Fail("a bonus slot holds no bonus record");
        // The names are copied into strings that the bonus owns, so it does not depend on the
        // document being read.
        room.Bonuses.push_back(std::make_shared<Bonuses::StoredBonus>(std::string(bonus.Class().name),
                                                                      std::string(bonus.Class().library)));
    }
}

// A state from a root already known to be of its class.
void ReadState(const RecordView& root, GameState& state) {
    ReadRoom(root.Member(RoomStateMember), state.RoomState);
    const std::optional<std::string_view> version = root.Member(VersionMember).OptionalString();
    state.SetVersion(version ? std::optional<std::string>(*version) : std::nullopt);
    state.LastSaveDate = DateTimeOffsetRecord::Read(root.Member(LastSaveDateMember));
    // The score is not part of the record, so a score left from earlier use of this object must
    // not pass for loaded data.
    state.RoomState.PlayerScore.reset();
}

} // namespace

bool GameRecords::IsGameState(const ClassName& type) { return SameClass(type, GameStateClass); }
bool GameRecords::IsGameSettings(const ClassName& type) { return SameClass(type, GameSettingsClass); }

void GameRecords::Write(const GameState& state, std::vector<std::uint8_t>& out) {
    NrbfWriter::Serialize(&state, GameStateSchema(), out);
}

void GameRecords::Write(const GameSettings& settings, std::vector<std::uint8_t>& out) {
    NrbfWriter::Serialize(&settings, GameSettingsSchema(), out);
}

// Checks the class itself because a caller may pass a root of another class; ReadGameState goes
// straight to ReadState, as ReadRoot has already checked.
void GameRecords::Read(const RecordView& root, GameState& state) {
    if (!IsGameState(root.Class())) root.Fail("expected a " + std::string(GameStateClass) + " record");
    ReadState(root, state);
}

namespace {

// A new T read from the message's root, or null when the root is of another class; `read`
// may take the class as checked.
template <class T>
std::shared_ptr<T> ReadRoot(std::span<const std::uint8_t> bytes, bool (*isClass)(const ClassName&),
                            void (*read)(const RecordView&, T&)) {
    const NrbfDocument document(bytes);
    const RecordView root = document.Root();
    // Another class gives null and not an error, so a caller can tell it from a record of the
    // right class that fails to read. The new object is returned only after reading completes, so
    // a decoding error leaves no half-filled one with the caller.
    if (!isClass(root.Class())) return nullptr;
    auto record = std::make_shared<T>();
    read(root, *record);
    return record;
}

} // namespace

std::shared_ptr<GameState> GameRecords::ReadGameState(std::span<const std::uint8_t> bytes) {
    return ReadRoot<GameState>(bytes, IsGameState, ReadState);
}

std::shared_ptr<GameSettings> GameRecords::ReadGameSettings(std::span<const std::uint8_t> bytes) {
    // The lambda selects the settings overload of Read, which checks the class again after
    // ReadRoot.
    return ReadRoot<GameSettings>(bytes, IsGameSettings,
                                  [](const RecordView& root, GameSettings& settings) { Read(root, settings); });
}

void GameRecords::Read(const RecordView& root, GameSettings& settings) {
    if (!IsGameSettings(root.Class())) root.Fail("expected a " + std::string(GameSettingsClass) + " record");
    settings.Language = EnumRecord::Read(root.Member(LanguageMember));
    settings.IsSoundEnabled = root.Member(IsSoundEnabledMember).Boolean();
}

} // namespace Assets::Scripts::Models

namespace Assets::Common::Scripts::Serialization {

using Assets::Scripts::Models::GameRecords;
using Assets::Scripts::Models::GameSettings;
using Assets::Scripts::Models::States::GameState;

namespace {

using Assets::Common::Scripts::Models::DateTimeOffset;

// The state the game writes (no version text, no bonuses): slots for the date's ticks and
// offset, the count and the board size.
const RecordTemplate& PlainState() {
    // The arguments are a writer, the slot widths in bytes and two sets of sample values. The
    // samples differ in each byte of each slot, and both give valid dates: the offsets 0x0101 and
    // 0x0202 are 257 and 514 minutes, within the 14 hours .NET allows. The slot order is shared
    // with the values arrays in RecordFormat<GameState>, so change them together.
    static const RecordTemplate plain(
        [](std::span<const std::uint64_t> values, std::vector<std::uint8_t>& out) {
            GameState state;
            state.LastSaveDate =
                DateTimeOffset(static_cast<std::int64_t>(values[0]), static_cast<std::int16_t>(values[1]));
            state.RoomState.AdsWatchedCount = static_cast<std::int64_t>(values[2]);
            state.RoomState.CurrentUsersCount = values[3];
            GameRecords::Write(state, out);
        },
        std::array<int, 4>{8, 2, 8, 8},
        std::array<std::uint64_t, 4>{0x0111111111111111, 0x0101, 0x0101010101010101, 0x0101010101010101},
        std::array<std::uint64_t, 4>{0x0222222222222222, 0x0202, 0x0202020202020202, 0x0202020202020202});
    return plain;
}

const RecordTemplate& PlainSettings() {
    // The language takes a slot of four bytes and the sound flag one of a single byte. The flag's
    // samples are 0 and 1, its two valid values.
    static const RecordTemplate plain(
        [](std::span<const std::uint64_t> values, std::vector<std::uint8_t>& out) {
            GameSettings settings;
            settings.Language = static_cast<std::int32_t>(static_cast<std::uint32_t>(values[0]));
            settings.IsSoundEnabled = values[1] != 0;
            GameRecords::Write(settings, out);
        },
        std::array<int, 2>{4, 1}, std::array<std::uint64_t, 2>{0x01010101, 0},
        std::array<std::uint64_t, 2>{0x02020202, 1});
    return plain;
}

} // namespace

void RecordFormat<GameState>::Write(const GameState& state, std::vector<std::uint8_t>& out) {
    // A version text or a bonus would add content that has no slot in the template, so such a
    // state takes the general path.
    if (!state.Version() && state.RoomState.Bonuses.empty() && PlainState().Usable()) {
        // The offset goes through uint16 to fit its two-byte slot: -300 minutes becomes 65236, and
        // the int16 cast in Read turns it back into -300.
        const std::array<std::uint64_t, 4> values{static_cast<std::uint64_t>(state.LastSaveDate.UtcTicks()),
                                                  static_cast<std::uint16_t>(state.LastSaveDate.OffsetMinutes()),
                                                  static_cast<std::uint64_t>(state.RoomState.AdsWatchedCount),
                                                  state.RoomState.CurrentUsersCount};
        PlainState().Write(values, out);
        return;
    }
    GameRecords::Write(state, out);
}

std::shared_ptr<GameState> RecordFormat<GameState>::Read(std::span<const std::uint8_t> bytes) {
    std::array<std::uint64_t, 4> values{};
    if (PlainState().Match(bytes, values)) {
        // Keeps the low 62 bits, because in .NET's 64-bit date form the top two hold the kind of
        // date and not ticks: 0x4000000000000005 gives 5 ticks.
        const auto ticks = static_cast<std::int64_t>(values[0] & 0x3FFFFFFFFFFFFFFFull);
        const auto offset = static_cast<std::int16_t>(values[1]);
        // Out of range: the full reader reports it.
        if (DateTimeOffset::IsValid(ticks, offset)) {
            // Version and bonuses keep their empty defaults, since the template describes a state
            // without them.
            auto state = std::make_shared<GameState>();
            state->LastSaveDate = DateTimeOffset(ticks, offset);
            state->RoomState.AdsWatchedCount = static_cast<std::int64_t>(values[2]);
            state->RoomState.CurrentUsersCount = values[3];
            return state;
        }
    }
    // Reached by other forms of the record too, such as one with bonuses; the result is null when
    // the root is of another class.
    return GameRecords::ReadGameState(bytes);
}

void RecordFormat<GameSettings>::Write(const GameSettings& settings, std::vector<std::uint8_t>& out) {
    // Unlike the state, settings need no check of their content: both fields have a slot.
    if (PlainSettings().Usable()) {
        // The cast to uint32 keeps a negative language from spreading its sign into the upper
        // half: -1 becomes 0x00000000FFFFFFFF, and Read casts it back to -1.
        const std::array<std::uint64_t, 2> values{static_cast<std::uint32_t>(settings.Language),
                                                  settings.IsSoundEnabled ? 1u : 0u};
        PlainSettings().Write(values, out);
        return;
    }
    GameRecords::Write(settings, out);
}

std::shared_ptr<GameSettings> RecordFormat<GameSettings>::Read(std::span<const std::uint8_t> bytes) {
    std::array<std::uint64_t, 2> values{};
    // The flag's slot is a whole byte, so it could hold 2 to 255; those values are left to the
    // full reader and not taken as true here.
    if (PlainSettings().Match(bytes, values) && values[1] <= 1) {
        auto settings = std::make_shared<GameSettings>();
        settings->Language = static_cast<std::int32_t>(static_cast<std::uint32_t>(values[0]));
        settings->IsSoundEnabled = values[1] != 0;
        return settings;
    }
    return GameRecords::ReadGameSettings(bytes);
}

} // namespace Assets::Common::Scripts::Serialization
