#pragma once

#include <memory>
#include <string>

namespace Engine {
class Scene;
}
namespace Sdk::GameServices {
class IGameServices;
}

namespace App {

// What the start scene needs from outside the scene: the game-services backend chosen on the
// command line, and the local player's save file (GameSession::SaveFileName).
struct StartSceneOptions {
    std::shared_ptr<Sdk::GameServices::IGameServices> gameServices;
    std::string saveFileName;
};

// Object names the headless runner's taps and the window's screenshots rely on.
struct StartSceneNames {
    static constexpr const char* Host = "StartupManager";
    static constexpr const char* WatchButton = "WatchButton";
    static constexpr const char* OptionsButton = "OptionsButton";
    static constexpr const char* Counter = "AdsCounter";
    static constexpr const char* SafeArea = "SafeArea"; // the canvas's part above a banner
    static constexpr const char* Pillars = "Pillars";
    static constexpr const char* Canvas = "Canvas";
    static constexpr const char* Modals = "Modals";
    static constexpr const char* LoadingScreen = "LoadingScreen"; // the scene loader's cover
};

// Music tracks of the start scene, by clip name; the window's audio device plays the files of
// these names from the asset folder.
struct MusicTrack {
    const char* name;
    float seconds;
};
inline constexpr MusicTrack MusicTracks[] = {
    {"Music/Meadow", 16.0f}, {"Music/Harbour", 16.0f}, {"Music/Lanterns", 16.0f}};

// The sound effects of the start scene: the effect's name as the game plays it, its clip (made by
// the same synthesizer as the music), and the buzz that goes with it where the platform has one.
struct EffectClip {
    const char* effect;
    const char* name;
    float seconds;
    int vibrateMilliseconds;
};
inline constexpr EffectClip EffectClips[] = {
    {"Tap", "Effects/Tap", 0.12f, 0},
    {"WindowOpen", "Effects/WindowOpen", 0.3f, 0},
    {"WindowClose", "Effects/WindowClose", 0.3f, 0},
    {"WatchPress", "Effects/WatchPress", 0.4f, 0},
    {"Reward", "Effects/Reward", 1.0f, 40},
    {"PlaceWon", "Effects/PlaceWon", 1.6f, 120},
};

// Builds the whole start scene in code: host, services' scene objects, the pillars, the avatar and
// window templates, the watch button, the bars, the overlays and the camera.
void BuildStartScene(Engine::Scene& scene, const StartSceneOptions& options);

} // namespace App
