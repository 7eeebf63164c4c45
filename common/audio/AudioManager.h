#pragma once

#include "common/core/ITickSystemListener.h"
#include "common/core/MessagingSubscriber.h"
#include "common/coroutines/CoroutineFactory.h"
#include "engine/audio/AudioClip.h"

#include <optional>
#include <vector>

namespace Engine {
class AudioSource;
}

namespace Assets::Common::Scripts::Managers {

// Background music on one source: a random clip other than the last, faded in; the next one starts
// at the first tick after the source falls silent while sound is on. A paused clip is never resumed.
class AudioManager : public Messaging::MessagingSubscriber, public Systems::ITickSystemListener {
public:
    using AudioClips = std::vector<Engine::AudioClipPtr>;

    static constexpr float FadeDuration = 0.5f;

    // The source and the factory's host must outlive this manager.
    AudioManager(Messaging::MessagingHub& hub, Engine::AudioSource& audioPlayer,
                 const Coroutines::CoroutineFactory& coroutineFactory, std::optional<AudioClips> audioClips);
    ~AudioManager() override;

    void Play();
    void Play(std::optional<AudioClips> newAudioClips);
    void SetAudioClips(std::optional<AudioClips> newAudioClips);
    // Fades out over half a second and pauses, or pauses at once.
    void Stop(bool instant);
    // The application went away (true) or came back (false): the music holds its place meanwhile
    // and no clip starts, not even on Play or a sound switched on. A manager made while the
    // application is away starts away.
    void OnApplicationPause(bool paused);

    void Notify(const Messaging::IHubMessage& message) override;
    std::optional<float> Interval() const override { return 1.0f; }
    void TickWithInterval() override;

    const std::optional<AudioClips>& GetAudioClips() const { return audioClips; }
    bool IsFading() const { return activeCoroutine != nullptr; }

private:
    void PlayRandom();
    void StopActiveCoroutine();

    Engine::AudioSource& audioPlayer;
    std::optional<AudioClips> audioClips;
    Coroutines::CoroutineFactory coroutineFactory;
    Coroutines::BuilderPtr activeCoroutine;
    bool applicationPaused = false;
    bool heldByPause = false; // the source was playing when the application went away
};

} // namespace Assets::Common::Scripts::Managers
