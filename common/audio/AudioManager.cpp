/*
 * Plays music on one audio source, with fades run as coroutine chains. Play, a settings message
 * and the periodic tick all lead to PlayRandom, which starts a clip only if the application is
 * present and the source is silent. The chain in progress is kept in activeCoroutine; a new start
 * or stop cancels it first, so two fades never drive the volume together. heldByPause remembers
 * whether a return to the application should continue the music.
 */
#include "common/audio/AudioManager.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/messages/SoundSettingsUpdateMessage.h"
#include "common/persistence/BaseGameSettings.h"
#include "common/ui/IEnumerableExtensions.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Runtime.h"

namespace Assets::Common::Scripts::Managers {

namespace Steps = Coroutines::CommonCoroutineBuilderExtensions;
using Messaging::SoundSettingsUpdateMessage;

// Construction starts no music; that is left to a later Play, settings message or tick.
AudioManager::AudioManager(Messaging::MessagingHub& hub, Engine::AudioSource& audioPlayer,
                           const Coroutines::CoroutineFactory& coroutineFactory, std::optional<AudioClips> audioClips)
    : MessagingSubscriber(hub, {std::string(SoundSettingsUpdateMessage::ClassName)}), audioPlayer(audioPlayer),
      audioClips(std::move(audioClips)), coroutineFactory(coroutineFactory),
      applicationPaused(Engine::Application::IsPaused()) {}

// A fade left running would call into this manager after it is gone. Without a runtime no routine
// is left to run; at shutdown the chain has already ended with its host, which may be gone too.
AudioManager::~AudioManager() {
    if (Engine::Runtime::TryCurrent() && activeCoroutine && activeCoroutine->GetCoroutine().Running())
        StopActiveCoroutine();
}

void AudioManager::Play() {
    // Drops the hold, so that a Play while the application is away keeps the old clip from being
    // continued on return.
    heldByPause = false;
    PlayRandom();
}

void AudioManager::Play(std::optional<AudioClips> newAudioClips) {
    heldByPause = false;
    // An empty optional is stored too; PlayRandom then returns at once and leaves the source as it
    // is.
    audioClips = std::move(newAudioClips);
    PlayRandom();
}

void AudioManager::SetAudioClips(std::optional<AudioClips> newAudioClips) { audioClips = std::move(newAudioClips); }

void AudioManager::OnApplicationPause(bool paused) {
    // A repeated report must not pass: a second true would find the source already paused, clear
    // heldByPause, and the music would stay silent on return.
    if (paused == applicationPaused) return;
    applicationPaused = paused;
    if (paused) {
        heldByPause = audioPlayer.IsPlaying();
        if (heldByPause) audioPlayer.Pause();
    } else if (heldByPause) {
        heldByPause = false;
        audioPlayer.UnPause();
    }
}

void AudioManager::StopActiveCoroutine() {
    if (!activeCoroutine) return;
    // Moved out first, so the member is already null while the chain stops and the local pointer
    // keeps the builder alive through the call.
    auto running = std::move(activeCoroutine);
    running->Stop();
}

void AudioManager::PlayRandom() {
    // Away, nothing starts: the first tick after the return does, if the sound is still on.
    if (!audioClips || applicationPaused) return;
    StopActiveCoroutine();

    // The clip now on the source is left out: with A, B and C listed and B set, the pick is
    // between A and C. When GetRandom yields nothing, picked is null.
    AudioClips candidates;
    candidates.reserve(audioClips->size());
    for (const auto& clip : *audioClips)
        if (clip != audioPlayer.Clip()) candidates.push_back(clip);
    Engine::AudioClipPtr picked = Extensions::IEnumerableExtensions::GetRandom(candidates).value_or(nullptr);

    // Checked after the cancel above, so a Play during a fade-out still prevents its closing
    // pause, yet the sounding clip is not restarted.
    if (audioPlayer.IsPlaying()) return;

    auto builder = coroutineFactory.Create();
    // The clip is captured by value, as this step may run after PlayRandom has returned.
    Steps::AddAction(*builder, [this, picked] {
        audioPlayer.SetClip(picked);
        audioPlayer.Play();
        audioPlayer.SetVolume(0);
    });
    Steps::ChangeValue(
        *builder, 0.0f, 1.0f, [this](float v) { audioPlayer.SetVolume(v); }, FadeDuration);
    Steps::AddAction(*builder, [this] { activeCoroutine.reset(); });
    // Stored before Run: were it stored afterwards, a chain that ended within the call would have
    // its closing reset overwritten, and IsFading would stay true.
    activeCoroutine = builder;
    builder->Run();
}

void AudioManager::Stop(bool instant) {
    // Otherwise a return to the application would continue music that was stopped in the meantime.
    heldByPause = false;
    StopActiveCoroutine();
    if (instant) {
        if (audioPlayer.IsPlaying()) audioPlayer.Pause();
        return;
    }
    auto builder = coroutineFactory.Create();
    // The start is read from the source instead of being fixed at 1, so a fade-in cut off at 0.4
    // goes down from 0.4 without a jump.
    Steps::ChangeValue(
        *builder, [this] { return audioPlayer.Volume(); }, 0.0f, [this](float v) { audioPlayer.SetVolume(v); },
        FadeDuration);
    Steps::AddAction(*builder, [this] {
        audioPlayer.Pause();
        activeCoroutine.reset();
    });
    activeCoroutine = builder;
    builder->Run();
}

void AudioManager::Notify(const Messaging::IHubMessage& message) {
    if (message.GetClassName() != SoundSettingsUpdateMessage::ClassName) return;
    const auto& update = static_cast<const SoundSettingsUpdateMessage&>(message);
    // A message without clips keeps the current list.
    if (update.AudioClips) audioClips = update.AudioClips;
    if (update.Enabled) PlayRandom();
    else Stop(true);
}

void AudioManager::TickWithInterval() {
    if (applicationPaused) return;
    const auto& settings = Systems::DiContainer::Resolve<Models::BaseGameSettings>();
    if (!audioPlayer.IsPlaying() && settings.IsSoundEnabled) PlayRandom();
}

} // namespace Assets::Common::Scripts::Managers
