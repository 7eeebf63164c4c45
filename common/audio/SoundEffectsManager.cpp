/*
 * Plays named sound effects on a fixed set of voices and lowers the music while a condition holds.
 * Play looks up the effect, takes a voice, starts it, vibrates and then tells the observer. The
 * tick silences the voices once sound is off and moves the music's gain towards its target. Both
 * ask for the sound setting afresh, so a change needs no notification here.
 */
#include "common/audio/SoundEffectsManager.h"

#include "common/core/DiContainer.h"
#include "common/persistence/BaseGameSettings.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Haptics.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Assets::Common::Scripts::Managers {

using Systems::DiContainer;

SoundEffectsManager::SoundEffectsManager(std::vector<Engine::AudioSource*> effectVoices, Engine::AudioSource* music,
                                         std::vector<Effect> effectList)
    : voices(std::move(effectVoices)), music(music), effects(std::move(effectList)) {
    // Nulls are dropped once here, so the loops over the voices can dereference without a check.
    std::erase(voices, nullptr);
}

bool SoundEffectsManager::SoundEnabled() {
    // Before the settings are loaded nothing is known to be off.
    return !DiContainer::IsRegistered<Models::BaseGameSettings>() ||
           DiContainer::Resolve<Models::BaseGameSettings>().IsSoundEnabled;
}

void SoundEffectsManager::PlayIfRegistered(std::string_view name) {
    if (DiContainer::IsRegistered<SoundEffectsManager>()) DiContainer::Resolve<SoundEffectsManager>().Play(name);
}

// Needs at least one voice, which Play makes sure of. With all busy at 0.2, 0.9 and 0.5 seconds,
// the second is taken and its effect cut short; on a tie the earlier voice wins.
Engine::AudioSource& SoundEffectsManager::PickVoice() {
    Engine::AudioSource* furthest = voices.front();
    for (Engine::AudioSource* voice : voices) {
        if (!voice->IsPlaying()) return *voice;
        if (voice->PlaybackTime() > furthest->PlaybackTime()) furthest = voice;
    }
    return *furthest;
}

void SoundEffectsManager::Play(std::string_view name) {
    if (voices.empty() || !SoundEnabled() || Engine::Application::IsPaused()) return;
    auto effect = std::find_if(effects.begin(), effects.end(), [name](const Effect& e) { return e.Name == name; });
    if (effect == effects.end() || !effect->Clip) {
        // An unknown name and an effect without a clip both end here, and each name is logged
        // once, however often it is played.
        if (std::find(warned.begin(), warned.end(), name) == warned.end()) {
            warned.emplace_back(name);
            Engine::Log::Warning("No sound effect '" + std::string(name) + "'");
        }
        return;
    }
    Engine::AudioSource& voice = PickVoice();
    voice.SetClip(effect->Clip);
    voice.SetVolume(EffectVolume);
    voice.Play();
    Engine::Haptics::Vibrate(effect->VibrateMilliseconds);
    if (observer.Played) observer.Played(effect->Name);
}

void SoundEffectsManager::TickWithInterval() {
    if (!SoundEnabled())
        for (Engine::AudioSource* voice : voices)
            if (voice->IsPlaying()) voice->Stop();

    // Without a condition the music is never ducked.
    const bool quiet = duckCondition && duckCondition();
    if (quiet != ducked) {
        ducked = quiet;
        if (observer.Ducked) observer.Ducked(ducked);
    }
    if (!music) return;
    const float target = ducked ? DuckedGain : 1.0f;
    // Crosses the whole range in DuckSeconds: with a ducked gain of 0.5, 0.25 seconds and a delta
    // of 0.05, the step is 0.1, so five ticks.
    const float step = (1.0f - DuckedGain) * Engine::Time::DeltaTime() / DuckSeconds;
    const float gain = music->Gain();
    // The clamp lands exactly on the target, so the gain does not swing around it.
    if (gain < target) music->SetGain(std::min(target, gain + step));
    else if (gain > target) music->SetGain(std::max(target, gain - step));
}

} // namespace Assets::Common::Scripts::Managers
