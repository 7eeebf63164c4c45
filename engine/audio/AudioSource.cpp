/*
 * Keeps a source's playback state against the real-time clock and passes changes on to the audio
 * device when one is installed. The position is not counted up: it is Now() minus startedAt while
 * playing and pausedAt while paused, so state, startedAt and pausedAt have to change together.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/IAudioDevice.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Engine {

AudioSource::AudioSource(const AudioSource& other)
    : Cloneable<AudioSource>(other), clip(other.clip), volume(other.volume), gain(other.gain) {}

double AudioSource::Now() { return Time::RealTimeSinceStartup(); }

void AudioSource::SetClip(AudioClipPtr value) {
    if (state != State::Stopped) Stop();
    clip = std::move(value);
}

void AudioSource::SetVolume(float value) {
    volume = std::clamp(value, 0.0f, 1.0f);
    if (IAudioDevice* device = Audio::Device()) device->SetVolume(*this, volume * gain);
}

void AudioSource::SetGain(float value) {
    gain = std::clamp(value, 0.0f, 1.0f);
    if (IAudioDevice* device = Audio::Device()) device->SetVolume(*this, volume * gain);
}

void AudioSource::Play() {
    if (!clip) {
        Stop();
        return;
    }
    state = State::Playing;
    startedAt = Now();
    pausedAt = 0;
    if (IAudioDevice* device = Audio::Device()) {
        device->SetVolume(*this, volume * gain);
        device->Play(*this, *clip, 0);
    }
}

void AudioSource::Pause() {
    // A clip that has run out is no longer playing, so pausing it changes nothing.
    if (!IsPlaying()) return;
    pausedAt = Now() - startedAt;
    state = State::Paused;
    if (IAudioDevice* device = Audio::Device()) device->Pause(*this);
}

void AudioSource::UnPause() {
    if (state != State::Paused || !clip) return;
    state = State::Playing;
    // Moves the start back by the time already played: paused at 2 s and resumed at clock 10,
    // startedAt becomes 8 and the position reads 2 again.
    startedAt = Now() - pausedAt;
    if (IAudioDevice* device = Audio::Device()) device->Play(*this, *clip, pausedAt);
}

void AudioSource::Stop() {
    // A clip that ended by itself still has state Playing, so the device is told to stop it here
    // too.
    const bool wasActive = state != State::Stopped;
    state = State::Stopped;
    pausedAt = 0;
    if (wasActive)
        if (IAudioDevice* device = Audio::Device()) device->Stop(*this);
}

bool AudioSource::IsPlaying() const { return state == State::Playing && clip && Now() - startedAt < clip->Length(); }

double AudioSource::PlaybackTime() const {
    switch (state) {
    case State::Playing: return clip ? std::min<double>(Now() - startedAt, clip->Length()) : 0;
    case State::Paused: return pausedAt;
    case State::Stopped: return 0;
    }
    return 0;
}

void AudioSource::OnDestroy() {
    if (IAudioDevice* device = Audio::Device()) device->Stop(*this);
}

} // namespace Engine
