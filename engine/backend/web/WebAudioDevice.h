#pragma once

// The audio device on the browser's Web Audio: each audio source plays a buffer node through a
// gain of its own. Browsers let a page sound only after a gesture, so the context starts
// suspended and is resumed at the first touch, click or key; a clip asked for before then is
// made and started at that moment, from where the game's clock says it would be by now.
// Implemented: play from any offset, pause, stop, volume per source (smoothed, so fades do not
// click); clips made by a renderer the driver supplies (PCM, stereo 16-bit), once each.
// Missing: streaming, 3D placement, effects, pitch.

#include "engine/audio/IAudioDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Engine {

class WebAudioDevice : public IAudioDevice {
public:
    static constexpr int SampleRate = 44100;
    // Interleaved stereo samples at SampleRate for a clip name; empty when there is no such clip.
    using ClipRenderer = std::function<std::vector<std::int16_t>(const std::string& clipName)>;

    // Throws std::runtime_error when the browser has no Web Audio. One device at a time.
    explicit WebAudioDevice(ClipRenderer renderer);
    WebAudioDevice(const WebAudioDevice&) = delete;
    WebAudioDevice& operator=(const WebAudioDevice&) = delete;
    ~WebAudioDevice() override;

    void Play(const AudioSource& source, const AudioClip& clip, double offsetSeconds) override;
    void Pause(const AudioSource& source) override;
    void Stop(const AudioSource& source) override;
    void SetVolume(const AudioSource& source, float volume) override;

    // The page's first gesture resumed the context (called from the browser's event).
    void OnResumed();

private:
    struct Voice {
        int id = 0;
        float volume = 1;
        // Asked for while the context was suspended: started once it runs.
        std::string pendingClip;
        double pendingOffset = 0;
        double pendingSince = 0; // ms, browser clock
    };

    Voice& VoiceOf(const AudioSource& source);
    // The clip's buffer made in the context; false when it has no samples.
    bool EnsureBuffer(const std::string& clipName);
    void Start(Voice& voice, const std::string& clipName, double offsetSeconds);

    ClipRenderer renderer;
    std::map<const AudioSource*, Voice> voices;
    std::map<std::string, bool> buffers; // made, or known to have no samples (warned once)
    int nextVoiceId = 1;
    bool running = false;
};

} // namespace Engine
