#pragma once

#include "common/localization/SupportedLanguages.h"
#include "engine/input/Input.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace App {

// A scripted headless run, read from one JSON object; every member is optional.
struct HeadlessScenario {
    struct Player {
        std::string name;
        std::int64_t score = 0;
    };
    enum class InputKind { Tap, Touch, Key, Scene, Pause };
    struct InputEvent {
        std::uint64_t frame = 0;
        InputKind kind = InputKind::Tap;
        std::string target;                                   // tap: the object name; scene: "reload"
        float x = 0, y = 0;                                   // touch: screen pixels
        Engine::TouchPhase phase = Engine::TouchPhase::Began; // touch
        int finger = 0;                                       // touch
        bool paused = false;                                  // pause: away (true) or back (false)
    };

    double dt = 1.0 / 60.0;
    std::optional<std::uint64_t> frames;
    int screenWidth = 1080;
    int screenHeight = 1920;
    int deviceLanguage = Assets::Common::Scripts::Models::SupportedLanguages::English;

    std::vector<bool> signIn{true}; // successive attempts; the last repeats
    std::vector<bool> silentSignIn{true};
    int latencyFrames = 1;
    std::vector<Player> players;
    bool cloudReadFails = false;
    bool cloudCommitFails = false;

    bool rewardedAvailable = true;
    double loadSeconds = 0;
    double videoSeconds = 1;
    bool grantReward = true;

    std::vector<InputEvent> input; // in frame order

    // What one scenario may ask, so that no file makes the runner hold much memory or run for long.
    static constexpr std::size_t MaxBytes = 4 * 1024 * 1024;
    static constexpr std::int64_t MaxFrames = 1'000'000;
    static constexpr std::size_t MaxEvents = 50'000;
    static constexpr std::size_t MaxPlayers = 1'000;
    static constexpr std::size_t MaxOutcomes = 1'000; // gameService.signIn, .silentSignIn

    // Throws ScenarioError with one line that names the member at fault.
    static HeadlessScenario Parse(const std::string& json);
    static HeadlessScenario Load(const std::filesystem::path& file);
};

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace App
