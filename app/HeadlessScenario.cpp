/*
 * Turns JSON text into a HeadlessScenario and refuses what it does not know instead of ignoring
 * it. Load limits and reads the file, Parse checks the top level, and the Read functions fill the
 * same struct section by section; members left out keep the struct's defaults. Each check carries
 * the path of its value, such as "input[3].frame", down to Fail, which throws with it. The first
 * mistake therefore ends the parse, and no half-filled scenario reaches the caller.
 */
#include "app/HeadlessScenario.h"

#include "common/localization/EnumExtensions.h"
#include "engine/core/ReadFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <set>

namespace Assets::Common::Scripts::Extensions {

// The scenario's names of the touch phases.
template <>
struct EnumDescription<Engine::TouchPhase> {
    static constexpr std::string_view FullName = "Engine.TouchPhase";
    // ReadTouch both looks phases up in this table and lists it in its error message, so a name
    // added here is accepted and reported together.
    static constexpr EnumMember<Engine::TouchPhase> Members[] = {{Engine::TouchPhase::Began, "began"},
                                                                 {Engine::TouchPhase::Moved, "moved"},
                                                                 {Engine::TouchPhase::Stationary, "stationary"},
                                                                 {Engine::TouchPhase::Ended, "ended"},
                                                                 {Engine::TouchPhase::Canceled, "cancelled"}};
};

} // namespace Assets::Common::Scripts::Extensions

namespace App {

namespace {

using nlohmann::json;

// The path quoted as a JSON string: a member name from the file cannot break the line.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    // The replace handler swaps bytes that are not valid UTF-8 for a substitute character; the
    // default one would throw the JSON library's own exception in place of ScenarioError.
    throw ScenarioError(json(path).dump(-1, ' ', false, json::error_handler_t::replace) + " " + what);
}

void AtMost(const json& array, std::size_t most, const std::string& path) {
    if (array.size() > most) Fail(path, "has more than " + std::to_string(most) + " entries");
}

// Catches misspelt names: "latencyFrame" is refused here, where it would otherwise leave
// latencyFrames at its default unnoticed. An empty path means the root object, whose members are
// reported without a leading dot.
void OnlyMembers(const json& object, const std::string& path, const std::vector<std::string>& allowed) {
    std::set<std::string> names(allowed.begin(), allowed.end());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!names.count(it.key())) Fail(path.empty() ? it.key() : path + "." + it.key(), "is not a scenario member");
    }
}

// "a, b and c": the last separator between the last two.
std::string Join(const std::vector<std::string>& items, const std::string& separator, const std::string& last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last separator goes before the final item only: a, b, c with ", " and " and " gives
        // "a, b and c". A single item gets none.
        if (i > 0) out += i + 1 == items.size() ? last : separator;
        out += items[i];
    }
    return out;
}

// Hands its argument back so that a check can wrap an expression, as ReadEvent's caller and
// ReadGameService do with array elements; the reference lives only as long as that argument.
const json& Object(const json& value, const std::string& path) {
    if (!value.is_object()) Fail(path, "must be an object");
    return value;
}

bool Bool(const json& value, const std::string& path) {
    if (!value.is_boolean()) Fail(path, "must be true or false");
    return value.get<bool>();
}

double NonNegative(const json& value, const std::string& path) {
    // The type test must come first, since get<double> on a text would throw the JSON library's
    // exception, without a path.
    if (!value.is_number() || value.get<double>() < 0) Fail(path, "must be a non-negative number");
    return value.get<double>();
}

std::int64_t Integer(const json& value, const std::string& path, std::int64_t min, std::int64_t max) {
    // Goes by how the number is written: 5 passes, while 5.0 is parsed as a floating-point value
    // and refused.
    if (!value.is_number_integer()) Fail(path, "must be a whole number");
    // Values above the signed range are caught before the conversion below, which would turn
    // 18446744073709551615 into -1. The cast of max needs max to be non-negative, as it is in each
    // call here.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
        Fail(path, "is out of range");
    std::int64_t v = value.get<std::int64_t>();
    if (v < min || v > max) Fail(path, "is out of range");
    return v;
}

// Keeps the outcomes in file order, true for "ok": ["fail", "ok"] becomes {false, true}. An empty
// array is refused, so a list that is present holds at least one outcome.
std::vector<bool> Outcomes(const json& value, const std::string& path) {
    if (!value.is_array() || value.empty()) Fail(path, "must be a non-empty array of \"ok\" and \"fail\"");
    AtMost(value, HeadlessScenario::MaxOutcomes, path);
    std::vector<bool> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& v = value[i];
        if (v == "ok") out.push_back(true);
        else if (v == "fail") out.push_back(false);
        else Fail(path + "[" + std::to_string(i) + "]", "must be \"ok\" or \"fail\"");
    }
    return out;
}

void ReadGameService(const json& gs, HeadlessScenario& s) {
    const std::string path = "gameService";
    Object(gs, path);
    OnlyMembers(gs, path, {"signIn", "silentSignIn", "latencyFrames", "players", "cloudReadFails", "cloudCommitFails"});
    // On a const object, operator[] does not insert a missing key; its behaviour is undefined.
    // Each contains test therefore has to stay in front of its lookup, here and in the other
    // readers.
    if (gs.contains("signIn")) s.signIn = Outcomes(gs["signIn"], path + ".signIn");
    if (gs.contains("silentSignIn")) s.silentSignIn = Outcomes(gs["silentSignIn"], path + ".silentSignIn");
    if (gs.contains("latencyFrames"))
        s.latencyFrames = static_cast<int>(Integer(gs["latencyFrames"], path + ".latencyFrames", 1, 100000));
    if (gs.contains("cloudReadFails")) s.cloudReadFails = Bool(gs["cloudReadFails"], path + ".cloudReadFails");
    if (gs.contains("cloudCommitFails")) s.cloudCommitFails = Bool(gs["cloudCommitFails"], path + ".cloudCommitFails");
    if (gs.contains("players")) {
        const json& players = gs["players"];
        if (!players.is_array()) Fail(path + ".players", "must be an array of {\"name\", \"score\"}");
        AtMost(players, HeadlessScenario::MaxPlayers, path + ".players");
        for (std::size_t i = 0; i < players.size(); ++i) {
            const std::string p = path + ".players[" + std::to_string(i) + "]";
            const json& player = Object(players[i], p);
            OnlyMembers(player, p, {"name", "score"});
            // The order of these tests matters: presence, then type, then content, each relying on
            // the one before.
            if (!player.contains("name") || !player["name"].is_string() || player["name"].get<std::string>().empty())
                Fail(p + ".name", "must be a non-empty text");
            HeadlessScenario::Player entry;
            entry.name = player["name"].get<std::string>();
            // Without a score the entry keeps the default of Player.
            if (player.contains("score"))
                entry.score = Integer(player["score"], p + ".score", 0, std::numeric_limits<std::int64_t>::max());
            s.players.push_back(std::move(entry));
        }
    }
}

void ReadAds(const json& ads, HeadlessScenario& s) {
    const std::string path = "ads";
    Object(ads, path);
    OnlyMembers(ads, path, {"rewardedAvailable", "loadSeconds", "videoSeconds", "grantReward"});
    if (ads.contains("rewardedAvailable"))
        s.rewardedAvailable = Bool(ads["rewardedAvailable"], path + ".rewardedAvailable");
    // Zero is accepted for both durations, and neither has an upper limit, unlike dt.
    if (ads.contains("loadSeconds")) s.loadSeconds = NonNegative(ads["loadSeconds"], path + ".loadSeconds");
    if (ads.contains("videoSeconds")) s.videoSeconds = NonNegative(ads["videoSeconds"], path + ".videoSeconds");
    if (ads.contains("grantReward")) s.grantReward = Bool(ads["grantReward"], path + ".grantReward");
}

void ReadTap(const json& e, const std::string& path, HeadlessScenario::InputEvent& event) {
    if (!e["tap"].is_string() || e["tap"].get<std::string>().empty()) Fail(path + ".tap", "must be an object name");
    event.kind = HeadlessScenario::InputKind::Tap;
    event.target = e["tap"].get<std::string>();
}

void ReadKey(const json& e, const std::string& path, HeadlessScenario::InputEvent& event) {
    // Comparing with a text is simply unequal for a number, an object or null, so no separate type
    // test is needed.
    if (e["key"] != "back") Fail(path + ".key", "must be \"back\"");
    event.kind = HeadlessScenario::InputKind::Key;
    event.target = "back";
}

void ReadScene(const json& e, const std::string& path, HeadlessScenario::InputEvent& event) {
    if (e["scene"] != "reload") Fail(path + ".scene", "must be \"reload\"");
    event.kind = HeadlessScenario::InputKind::Scene;
    event.target = "reload";
}

void ReadPause(const json& e, const std::string& path, HeadlessScenario::InputEvent& event) {
    event.kind = HeadlessScenario::InputKind::Pause;
    event.paused = Bool(e["pause"], path + ".pause");
}

void ReadTouch(const json& e, const std::string& path, HeadlessScenario::InputEvent& event) {
    using Assets::Common::Scripts::Extensions::EnumDescription;
    using Assets::Common::Scripts::Extensions::EnumExtensions;
    const json& at = e["touch"];
    // Checks only the shape: fractions, negative values and points outside the screen pass. The
    // size test guards the two lookups after it.
    if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number())
        Fail(path + ".touch", "must be [x, y] in pixels");
    event.kind = HeadlessScenario::InputKind::Touch;
    event.x = at[0].get<float>();
    event.y = at[1].get<float>();
    // A missing phase, one that is not a text and an unknown name all end as null, so one message
    // that lists the valid names serves all three.
    const auto* phase = e.contains("phase") && e["phase"].is_string()
                            ? EnumExtensions::MemberNamed<Engine::TouchPhase>(e["phase"].get<std::string>())
                            : nullptr;
    if (!phase) {
        std::vector<std::string> names;
        for (const auto& member : EnumDescription<Engine::TouchPhase>::Members)
            names.push_back("\"" + std::string(member.name) + "\"");
        Fail(path + ".phase", "must be one of " + Join(names, ", ", ", "));
    }
    event.phase = phase->value;
    if (e.contains("finger")) event.finger = static_cast<int>(Integer(e["finger"], path + ".finger", 0, 63));
}

// The kinds of input event: the member that makes an event of the kind, the members it may have
// besides "frame", and its reader.
struct EventKind {
    const char* member;
    std::vector<std::string> members;
    // Called only after ReadEvent has found the kind's member, which the readers look up without
    // testing for it.
    void (*read)(const json& e, const std::string& path, HeadlessScenario::InputEvent& event);
};

const std::vector<EventKind>& EventKinds() {
    // Built on the first call and kept, so ReadEvent may hold a pointer to an entry. A new kind
    // needs its row here and a reader; the check for exactly one kind and its message follow from
    // the table.
    static const std::vector<EventKind> kinds = {
        {"tap", {"tap"}, ReadTap},       {"touch", {"touch", "phase", "finger"}, ReadTouch},
        {"key", {"key"}, ReadKey},       {"scene", {"scene"}, ReadScene},
        {"pause", {"pause"}, ReadPause},
    };
    return kinds;
}

HeadlessScenario::InputEvent ReadEvent(const json& e, const std::string& path) {
    Object(e, path);
    HeadlessScenario::InputEvent event;
    if (!e.contains("frame")) Fail(path + ".frame", "is required");
    event.frame =
        static_cast<std::uint64_t>(Integer(e["frame"], path + ".frame", 0, std::numeric_limits<std::int64_t>::max()));
    const EventKind* kind = nullptr;
    // All the kinds are counted instead of stopping at the first match, so an event with both
    // "tap" and "key" is refused rather than half read. Past the check below, exactly one matched
    // and kind is not null.
    int kinds = 0;
    std::vector<std::string> names;
    for (const EventKind& k : EventKinds()) {
        names.push_back("\"" + std::string(k.member) + "\"");
        if (!e.contains(k.member)) continue;
        kind = &k;
        ++kinds;
    }
    if (kinds != 1) Fail(path, "must have exactly one of " + Join(names, ", ", " and "));
    // A copy, because the table is shared and "frame" is added to it. The allowed names depend on
    // the kind, so "finger" is fine beside "touch" but refused beside "tap".
    std::vector<std::string> allowed = kind->members;
    allowed.push_back("frame");
    OnlyMembers(e, path, allowed);
    kind->read(e, path, event);
    return event;
}

} // namespace

HeadlessScenario HeadlessScenario::Parse(const std::string& text) {
    // Repeated from Load, because text can also come here directly and the file's size may have
    // been unavailable there.
    if (text.size() > MaxBytes)
        throw ScenarioError("the scenario is larger than " + std::to_string(MaxBytes / (1024 * 1024)) + " MiB");
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        // Syntax, and numbers beyond a double (1e400).
        throw ScenarioError(std::string("not valid JSON: ") + e.what());
    }
    if (!root.is_object()) throw ScenarioError("the scenario must be one JSON object");
    OnlyMembers(root, "", {"dt", "frames", "screen", "deviceLanguage", "gameService", "ads", "input"});

    HeadlessScenario s;
    if (root.contains("dt")) {
        s.dt = NonNegative(root["dt"], "dt");
        // NonNegative has settled the type and let 0 through; a step of 0 is refused here.
        if (s.dt <= 0 || s.dt > 10) Fail("dt", "must be above 0 and at most 10 seconds");
    }
    if (root.contains("frames")) s.frames = static_cast<std::uint64_t>(Integer(root["frames"], "frames", 0, MaxFrames));
    if (root.contains("screen")) {
        const json& screen = root["screen"];
        if (!screen.is_array() || screen.size() != 2) Fail("screen", "must be [width, height] in pixels");
        s.screenWidth = static_cast<int>(Integer(screen[0], "screen[0]", 1, 16384));
        s.screenHeight = static_cast<int>(Integer(screen[1], "screen[1]", 1, 16384));
    }
    if (root.contains("deviceLanguage"))
        s.deviceLanguage = static_cast<int>(Integer(root["deviceLanguage"], "deviceLanguage", 0, 255));
    if (root.contains("gameService")) ReadGameService(root["gameService"], s);
    if (root.contains("ads")) ReadAds(root["ads"], s);
    if (root.contains("input")) {
        const json& input = root["input"];
        if (!input.is_array()) Fail("input", "must be an array of events");
        AtMost(input, MaxEvents, "input");
        for (std::size_t i = 0; i < input.size(); ++i)
            s.input.push_back(ReadEvent(input[i], "input[" + std::to_string(i) + "]"));
        // Events on the same frame count as ordered: frames 5, 5, 9 pass and keep their file
        // order, while 5, 9, 7 fail. The list is checked, not sorted, so a misplaced event is
        // reported.
        if (!std::is_sorted(s.input.begin(), s.input.end(),
                            [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; }))
            Fail("input", "events must be in frame order");
    }
    return s;
}

HeadlessScenario HeadlessScenario::Load(const std::filesystem::path& file) {
    std::error_code error;
    // Asks for the size first so that an oversized file is refused before it is read into memory.
    // A failure to get the size is not final; the read below decides.
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > MaxBytes)
        throw ScenarioError("the scenario is larger than " + std::to_string(MaxBytes / (1024 * 1024)) + " MiB");
    std::optional<std::string> text;
    try {
        // A read that throws leaves text empty and is reported by the line after, in one form.
        // Parse stays outside this try, so its own messages reach the caller unchanged.
        text = Engine::ReadFile(file);
    } catch (const std::runtime_error&) {}
    if (!text) throw ScenarioError("cannot read " + file.string());
    return Parse(*text);
}

} // namespace App
