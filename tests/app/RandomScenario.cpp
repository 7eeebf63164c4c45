/*
 * Turns a seed into a scenario by drawing values one after another from a single generator. The
 * order of the draws is therefore part of the result: adding, removing or moving one changes what
 * the same seed gives from there on. The general settings come first, then the game service, the
 * ads and last the input, whose positions and frames depend on the screen and length drawn
 * earlier.
 */
#include "RandomScenario.h"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace HeadlessTests {

namespace {

using nlohmann::json;

class Draw {
public:
    explicit Draw(std::uint64_t seed) : engine(seed) {}
    // 0 … n-1.
    std::uint64_t Below(std::uint64_t n) { return engine() % n; }
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        // Both ends are included: Between(1, 3) adds 0, 1 or 2 to 1. high must not be below low,
        // as high = low - 1 would make Below divide by zero.
        return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low + 1)));
    }
    bool Chance(int percent) { return Below(100) < static_cast<std::uint64_t>(percent); }
    template <class T, std::size_t N>
    const T& Pick(const std::array<T, N>& items) {
        return items[Below(N)];
    }

private:
    std::mt19937_64 engine;
};

constexpr std::array<const char*, 8> TapNames = {"WatchButton",    "OptionsButton",  "RetryButton", "SoundOnButton",
                                                 "SoundOffButton", "LanguageButton", "CloseButton", "OkButton"};
constexpr std::array<const char*, 5> Phases = {"began", "moved", "stationary", "ended", "cancelled"};
constexpr std::array<std::array<int, 2>, 4> Screens = {{{1080, 1920}, {540, 960}, {900, 700}, {1000, 1000}}};
constexpr std::array<double, 3> FrameSeconds = {1.0 / 60.0, 1.0 / 30.0, 0.05};

json Outcomes(Draw& draw, int failPercent) {
    json out = json::array();
    // At least one outcome, because the parser refuses an empty signIn list.
    const auto count = draw.Between(1, 3);
    for (std::int64_t i = 0; i < count; ++i) out.push_back(draw.Chance(failPercent) ? "fail" : "ok");
    return out;
}

} // namespace

json RandomScenario(std::uint64_t seed) {
    Draw draw(seed);
    json s;
    const std::int64_t frames = draw.Between(200, 1500);
    s["frames"] = frames;
    s["dt"] = draw.Pick(FrameSeconds);
    const auto& screen = draw.Pick(Screens);
    s["screen"] = {screen[0], screen[1]};
    s["deviceLanguage"] = draw.Chance(30) ? 30 : 10;

    json& gs = s["gameService"];
    gs["signIn"] = Outcomes(draw, 25);
    gs["silentSignIn"] = Outcomes(draw, 25);
    gs["latencyFrames"] = draw.Between(1, 6);
    gs["cloudReadFails"] = draw.Chance(15);
    gs["cloudCommitFails"] = draw.Chance(15);
    json players = json::array();
    // The count is drawn in the initializer so that it is drawn once; in the condition it would be
    // drawn anew on each pass.
    for (std::int64_t i = 0, n = draw.Between(0, 4); i < n; ++i)
        players.push_back({{"name", "Rival" + std::to_string(i)}, {"score", draw.Between(0, 12)}});
    gs["players"] = players;

    json& ads = s["ads"];
    ads["rewardedAvailable"] = !draw.Chance(10);
    ads["loadSeconds"] = static_cast<double>(draw.Between(0, 20)) / 10.0;
    ads["videoSeconds"] = static_cast<double>(draw.Between(1, 30)) / 10.0;
    ads["grantReward"] = !draw.Chance(20);

    // Frames first, sorted, then a kind for each; most taps land after the interface opens (~6 s).
    std::vector<std::int64_t> at;
    for (std::int64_t i = 0, n = draw.Between(0, 30); i < n; ++i) at.push_back(draw.Between(0, frames - 1));
    // The parser refuses input that is out of frame order. Equal frames stay, so several inputs
    // can share one.
    std::sort(at.begin(), at.end());
    json input = json::array();
    bool away = false;
    for (const std::int64_t frame : at) {
        json e = {{"frame", frame}};
        const auto kind = draw.Below(100);
        if (kind < 45) {
            // Pick draws only when the coin fails, and it can return WatchButton too, so that
            // button gets 50 + 50 / 8 = 56.25 % of the taps.
            e["tap"] = draw.Chance(50) ? "WatchButton" : draw.Pick(TapNames); // presses are what rewards need
        } else if (kind < 65) {
            // A braced list is evaluated left to right, so x is drawn before y with every
            // compiler.
            e["touch"] = {draw.Between(0, screen[0] - 1), draw.Between(0, screen[1] - 1)};
            e["phase"] = draw.Pick(Phases);
            if (draw.Chance(20)) e["finger"] = draw.Between(0, 3);
        } else if (kind < 75) {
            e["key"] = "back";
        } else if (kind < 79) {
            e["scene"] = "reload";
        } else {
            // Flipping the flag makes going away and coming back alternate, beginning with away.
            away = !away;
            e["pause"] = away;
        }
        input.push_back(std::move(e));
    }
    s["input"] = input;
    return s;
}

} // namespace HeadlessTests
