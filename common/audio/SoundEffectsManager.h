#pragma once

#include "common/core/ITickSystemListener.h"
#include "engine/audio/AudioClip.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class AudioSource;
}

namespace Assets::Common::Scripts::Managers {

// Short sounds over the music, and the music's level under them. An effect plays on a voice of its
// own (when every voice sounds, the one furthest into its clip gives way), at a volume below the
// music's, only while the sound setting is on and the application is here; switching sound off
// silences the voices at the next tick. While the duck condition holds (a video playing) the music
// falls to a low level, and it comes back once the condition ends. Ticked every frame.
class SoundEffectsManager : public Systems::ITickSystemListener {
public:
    // The effects of the common library's own controls; a game adds its own names.
    static constexpr std::string_view Tap = "Tap";
    static constexpr std::string_view WindowOpen = "WindowOpen";
    static constexpr std::string_view WindowClose = "WindowClose";

    static constexpr float EffectVolume = 0.6f;
    static constexpr float DuckedGain = 0.2f;
    static constexpr float DuckSeconds = 0.3f; // the music's way down, and back up

    struct Effect {
        std::string Name;
        Engine::AudioClipPtr Clip;
        int VibrateMilliseconds = 0; // a buzz with the sound where the platform has one; 0: none
    };

    // What was heard, as it happened (the trace writes it).
    struct Observer {
        std::function<void(const std::string& effect)> Played;
        std::function<void(bool ducked)> Ducked;
    };

    // The voices and the music's source must outlive the manager; the music may be null, and
    // without voices nothing is heard.
    SoundEffectsManager(std::vector<Engine::AudioSource*> voices, Engine::AudioSource* music,
                        std::vector<Effect> effects);

    // Plays the named effect now, when sound is on and the application is here. A name without an
    // effect is warned about once.
    void Play(std::string_view name);
    // The effect through the registered manager; nothing when there is none (tests, tools).
    static void PlayIfRegistered(std::string_view name);

    // The music ducks while `condition` answers true; read at every tick.
    void DuckWhile(std::function<bool()> condition) { duckCondition = std::move(condition); }
    bool MusicDucked() const { return ducked; }
    void SetObserver(Observer value) { observer = std::move(value); }

    std::optional<float> Interval() const override { return 0.0f; }
    void TickWithInterval() override;

private:
    static bool SoundEnabled();
    Engine::AudioSource& PickVoice();

    std::vector<Engine::AudioSource*> voices;
    Engine::AudioSource* music;
    std::vector<Effect> effects;
    std::vector<std::string> warned;
    std::function<bool()> duckCondition;
    Observer observer;
    bool ducked = false;
};

} // namespace Assets::Common::Scripts::Managers
