#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace Engine {

// Plays one clip at a time. Playback runs on real time: a playing clip falls silent by itself once
// its length has passed on Time::RealTimeSinceStartup, with or without an audio device.
class AudioSource : public Cloneable<AudioSource> {
public:
    AudioSource() = default;
    // A copy takes the clip, volume and gain, not the playback.
    AudioSource(const AudioSource& other);
    AudioSource& operator=(const AudioSource&) = delete;

    const AudioClipPtr& Clip() const { return clip; }
    // Assigning a clip stops what was playing.
    void SetClip(AudioClipPtr value);

    float Volume() const { return volume; }
    // Clamped to 0 … 1.
    void SetVolume(float value);
    // A mixer's level on top of the volume, clamped to 0 … 1: the device hears volume × gain, so
    // one owner can fade the volume while another lowers the whole source.
    float Gain() const { return gain; }
    void SetGain(float value);

    // Starts the clip from its beginning; without a clip nothing plays.
    void Play();
    // Keeps the position; a later UnPause resumes from it, Play starts over.
    void Pause();
    void UnPause();
    void Stop();

    // False once paused, stopped, without a clip, or when the clip's length has been played.
    bool IsPlaying() const;
    bool IsPaused() const { return state == State::Paused; }
    // Seconds into the clip.
    double PlaybackTime() const;

protected:
    void OnDestroy() override;

private:
    enum class State { Stopped, Playing, Paused };

    static double Now();

    AudioClipPtr clip;
    float volume = 1;
    float gain = 1;
    State state = State::Stopped;
    double startedAt = 0; // real time at which position 0 would have played
    double pausedAt = 0;  // position kept while paused
};

} // namespace Engine
