#pragma once

// The audio half of the backend contract. A device is optional: without one, sources keep their
// state and timing headless and nothing is heard.

namespace Engine {

class AudioClip;
class AudioSource;

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;

    // Start `clip` on `source` at `offsetSeconds` into it (0 for a fresh start, the pause point on resume).
    virtual void Play(const AudioSource& source, const AudioClip& clip, double offsetSeconds) = 0;
    virtual void Pause(const AudioSource& source) = 0;
    // Also sent when the source is destroyed; the device forgets it.
    virtual void Stop(const AudioSource& source) = 0;
    virtual void SetVolume(const AudioSource& source, float volume) = 0;
};

// The process's one audio device, installed by the backend that has one.
class Audio {
public:
    static void SetDevice(IAudioDevice* value) { device = value; }
    static IAudioDevice* Device() { return device; }

private:
    static inline IAudioDevice* device = nullptr;
};

} // namespace Engine
