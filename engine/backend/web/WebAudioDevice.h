#pragma once

// The audio device on the browser's Web Audio: each audio source plays a buffer node through a
// gain of its own. Browsers let a page sound only after a gesture, so the context starts
// suspended and is resumed at the first touch, click or key; a clip asked for before then starts
// at that moment, from where the game's clock says it would be by now.
// Clips are made off the page's thread by the synthesizer's worker (window.brevantolmirade.synth
// names its files), all of them ahead of need from the device's start; a clip asked for before its
// samples have arrived starts when they do, from where it would be by then; once every clip asked
// for has come, the worker is let go. Without a worker (none named, it failed to start, or the
// page was hidden for good) the driver's renderer makes a clip on the page when it is first played
// after the gesture.
// Implemented: play from any offset, pause, stop, volume per source (smoothed, so fades do not
// click); clips as PCM, stereo 16-bit, once each.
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

    // Throws std::runtime_error when the browser has no Web Audio. One device at a time. `ahead`:
    // the clips the worker makes at once, in this order.
    WebAudioDevice(ClipRenderer renderer, const std::vector<std::string>& ahead);
    WebAudioDevice(const WebAudioDevice&) = delete;
    WebAudioDevice& operator=(const WebAudioDevice&) = delete;
    ~WebAudioDevice() override;

    void Play(const AudioSource& source, const AudioClip& clip, double offsetSeconds) override;
    void Pause(const AudioSource& source) override;
    void Stop(const AudioSource& source) override;
    void SetVolume(const AudioSource& source, float volume) override;

    // The page's first gesture resumed the context (called from the browser's event).
    void OnResumed();
    // The worker's answer for a clip: its buffer is made, or it has no samples.
    void OnClipMade(const std::string& clipName, bool made);
    // The worker could not start, or went with the page (no reason): clips are made on the page
    // from now on.
    void OnWorkerFailed(const std::string& reason);

private:
    struct Voice {
        int id = 0;
        float volume = 1;
        // Asked for while the context was suspended or the clip not made yet: started once both are.
        std::string pendingClip;
        double pendingOffset = 0;
        double pendingSince = 0; // ms, browser clock
    };

    enum class ClipState { Asked, Made, Missing };

    Voice& VoiceOf(const AudioSource& source);
    // Whether the clip's buffer is in the context: asks the worker for it the first time, or
    // without a worker makes it here.
    bool EnsureBuffer(const std::string& clipName);
    void Hold(Voice& voice, const std::string& clipName, double offsetSeconds);
    // Starts the held clip from where it would be by now.
    void StartHeld(Voice& voice);

    ClipRenderer renderer;
    std::map<const AudioSource*, Voice> voices;
    std::map<std::string, ClipState> clips; // a missing clip is warned about once
    int nextVoiceId = 1;
    bool running = false;
    bool worker = false;
};

} // namespace Engine
