/*
 * Converts stored records to JSON and back. Dump decodes the file, picks the record type by the
 * root's class and builds a JSON object whose "class" key names that type. Encode reads this key
 * to choose a parser, collects the record's bytes in memory and then writes them out. Both
 * directions share key names, so a key changed in a Dump function must change in its Parse
 * counterpart too. Input problems found along the way become BadInput with the file's name in
 * front.
 */
#include "SaveTool.h"

#include "common/persistence/NrbfDocument.h"
#include "common/persistence/RecordDecodingError.h"
#include "game/models/GameRecords.h"
#include "game/models/StoredBonus.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <limits>
#include <set>

namespace Tools::Save {

using Assets::Common::Scripts::Models::DateTimeOffset;
using Assets::Common::Scripts::Serialization::NrbfDocument;
using Assets::Common::Scripts::Serialization::RecordDecodingError;
using Assets::Scripts::Models::GameRecords;
using Assets::Scripts::Models::GameSettings;
using Assets::Scripts::Models::Bonuses::StoredBonus;
using Assets::Scripts::Models::States::GameState;
using Json = nlohmann::ordered_json;

namespace {

// Serves both the stored records and the JSON text. Binary mode keeps the bytes as they are on
// platforms that would translate line ends. An empty file gives an empty vector, which is left to
// the decoder or JSON parser.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw BadInput(file.string() + ": cannot open the file");
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw BadInput(file.string() + ": cannot read the file");
    return bytes;
}

// Bonuses of the game's library by class name; others with their library after a comma.
std::string BonusName(const Assets::Scripts::Models::Bonuses::BaseBonus& bonus) {
    const auto type = bonus.StoredClass();
    // Compares libraries up to the first comma, so "Lib, Version=1" and "Lib" count as the same.
    // Without a comma, find returns npos and the whole text is compared.
    const auto shortName = [](std::string_view library) { return library.substr(0, library.find(',')); };
    if (shortName(type.library) == shortName(GameRecords::Library)) return std::string(type.name);
    return std::string(type.name) + ", " + std::string(type.library);
}

// The ordered JSON type keeps keys in the order they are assigned here, so dumps of two records
// can be compared line by line. Bonuses keep their order and duplicates, and a missing version
// becomes null, which ParseState reads back as unset.
Json DumpState(const GameState& state) {
    Json bonuses = Json::array();
    for (const auto& bonus : state.RoomState.Bonuses) bonuses.push_back(BonusName(*bonus));
    Json out;
    out["class"] = GameRecords::GameStateClass;
    out["Version"] = state.Version() ? Json(*state.Version()) : Json(nullptr);
    out["LastSaveDate"] = state.LastSaveDate.ToRoundTripString();
    out["RoomState"] = {{"AdsWatchedCount", state.RoomState.AdsWatchedCount},
                        {"CurrentUsersCount", state.RoomState.CurrentUsersCount},
                        {"Bonuses", bonuses}};
    return out;
}

Json DumpSettings(const GameSettings& settings) {
    Json out;
    out["class"] = GameRecords::GameSettingsClass;
    out["Language"] = settings.Language;
    out["IsSoundEnabled"] = settings.IsSoundEnabled;
    return out;
}

// Strict reading of the JSON form: every key present, no other key, each of its type.
class Fields {
public:
    // Keeps a reference to the object, so the JSON must outlive the reader.
    Fields(const Json& object, std::string where) : object(object), where(std::move(where)) {
        // The parameter of the same name has been moved from by now, hence the member is named
        // through this.
        if (!object.is_object()) throw BadInput(this->where + " is not a JSON object");
    }
    const Json& Get(const std::string& key) {
        // Each key asked for is remembered, which is what NoOthers later compares against.
        seen.insert(key);
        const auto found = object.find(key);
        if (found == object.end()) throw BadInput(where + " has no \"" + key + "\"");
        return *found;
    }
    // The JSON parser stores literals without a minus as unsigned and negative ones as signed, so
    // each kind has its own branch. The unsigned branch compares with max alone, so callers must
    // pass a min of at most 0 and a max of at least 0. For Language, 3000000000 is unsigned and
    // above 2147483647, so it is refused; 1.0 is a floating-point value and is refused too.
    std::int64_t Int64(const std::string& key, std::int64_t min, std::int64_t max) {
        const Json& value = Get(key);
        if (value.is_number_integer() && !value.is_number_unsigned()) {
            const auto number = value.get<std::int64_t>();
            if (number >= min && number <= max) return number;
        } else if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(number);
        }
        throw BadInput(where + ": \"" + key + "\" must be an integer from " + std::to_string(min) + " to " +
                       std::to_string(max));
    }
    std::uint64_t UInt64(const std::string& key) {
        const Json& value = Get(key);
        if (value.is_number_unsigned()) return value.get<std::uint64_t>();
        // Covers a non-negative number held as signed; a negative one falls through to the error
        // instead of wrapping to a huge value.
        if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
            return static_cast<std::uint64_t>(value.get<std::int64_t>());
        throw BadInput(where + ": \"" + key + "\" must be an integer from 0 to 18446744073709551615");
    }
    // Call it after the last Get, or keys not yet asked for are reported as unknown.
    void NoOthers() const {
        for (const auto& item : object.items())
            if (!seen.contains(item.key())) throw BadInput(where + " has an unknown key \"" + item.key() + "\"");
    }

private:
    const Json& object;
    std::string where;
    std::set<std::string> seen;
};

GameState ParseState(Fields& fields) {
    GameState state;
    const Json& version = fields.Get("Version");
    // An empty text sets an empty version, which differs from null: null leaves the version unset.
    if (version.is_string()) state.SetVersion(version.get<std::string>());
    else if (!version.is_null()) throw BadInput("\"Version\" must be null or a text");
    const Json& date = fields.Get("LastSaveDate");
    if (!date.is_string()) throw BadInput("\"LastSaveDate\" must be a text");
    // The date parser reports bad text as std::invalid_argument; it is turned into BadInput here
    // so that the message names the key.
    try {
        state.LastSaveDate = DateTimeOffset::ParseRoundTrip(date.get<std::string>());
    } catch (const std::invalid_argument& error) {
        throw BadInput(std::string("\"LastSaveDate\": ") + error.what());
    }
    Fields room(fields.Get("RoomState"), "\"RoomState\"");
    state.RoomState.AdsWatchedCount = room.Int64("AdsWatchedCount", std::numeric_limits<std::int64_t>::min(),
                                                 std::numeric_limits<std::int64_t>::max());
    state.RoomState.CurrentUsersCount = room.UInt64("CurrentUsersCount");
    const Json& bonuses = room.Get("Bonuses");
    if (!bonuses.is_array()) throw BadInput("\"Bonuses\" must be an array of class names");
    for (const Json& bonus : bonuses) {
        if (!bonus.is_string() || bonus.get<std::string>().empty())
            throw BadInput("\"Bonuses\" must be an array of class names");
        const auto name = bonus.get<std::string>();
        // Splits at the first comma and space, the reverse of BonusName: "Foo, Lib, Version=1"
        // gives class "Foo" and library "Lib, Version=1". A name without that separator gets the
        // game's own library.
        const auto comma = name.find(", ");
        state.RoomState.Bonuses.push_back(
            comma == std::string::npos ? std::make_shared<StoredBonus>(name, std::string(GameRecords::Library))
                                       : std::make_shared<StoredBonus>(name.substr(0, comma), name.substr(comma + 2)));
    }
    // Checks the nested object only. The outer one is checked by Encode, which has also read its
    // "class" key.
    room.NoOthers();
    return state;
}

GameSettings ParseSettings(Fields& fields) {
    GameSettings settings;
    // The range passed to Int64 is that of a 32-bit integer, so the cast cannot change the value.
    settings.Language = static_cast<int>(
        fields.Int64("Language", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    const Json& sound = fields.Get("IsSoundEnabled");
    if (!sound.is_boolean()) throw BadInput("\"IsSoundEnabled\" must be true or false");
    settings.IsSoundEnabled = sound.get<bool>();
    return settings;
}

} // namespace

std::string Dump(const std::filesystem::path& file) {
    // Stays outside the try block because its errors already carry the file name.
    const auto bytes = ReadAll(file);
    try {
        const NrbfDocument document(bytes);
        const auto root = document.Root();
        if (GameRecords::IsGameState(root.Class())) {
            GameState state;
            GameRecords::Read(root, state);
            return DumpState(state).dump(2);
        }
        if (GameRecords::IsGameSettings(root.Class())) {
            GameSettings settings;
            GameRecords::Read(root, settings);
            return DumpSettings(settings).dump(2);
        }
        // Caught just below like the decoder's own errors, so it gains the file name in the same
        // way.
        throw RecordDecodingError(root.Offset(), "the root record's class " + std::string(root.Class().name) +
                                                     " is neither a game state nor settings");
    } catch (const RecordDecodingError& error) {
        throw BadInput(file.string() + ": " + error.what());
    }
}

void Encode(const std::filesystem::path& jsonFile, const std::filesystem::path& outFile) {
    const auto text = ReadAll(jsonFile);
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        throw BadInput(jsonFile.string() + ": not JSON: " + error.what());
    }
    // The record is finished here before the output is opened, so bad JSON leaves an existing
    // output file untouched.
    std::vector<std::uint8_t> bytes;
    try {
        Fields fields(json, "the record");
        const Json& type = fields.Get("class");
        // A "class" that is not a text compares unequal to both names and ends in the error below.
        if (type == GameRecords::GameStateClass) GameRecords::Write(ParseState(fields), bytes);
        else if (type == GameRecords::GameSettingsClass) GameRecords::Write(ParseSettings(fields), bytes);
        else
            throw BadInput("\"class\" must be \"" + std::string(GameRecords::GameStateClass) + "\" or \"" +
                           std::string(GameRecords::GameSettingsClass) + "\"");
        // Placed after the parsers, since the set of known keys is complete only then.
        fields.NoOthers();
    } catch (const BadInput& error) {
        throw BadInput(jsonFile.string() + ": " + error.what());
    }
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk shows up in the test that follows. A
    // failed open is caught there as well, because writing to a failed stream does nothing.
    out.close();
    if (!out) throw BadInput(outFile.string() + ": cannot write the file");
}

} // namespace Tools::Save
