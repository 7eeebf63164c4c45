#pragma once

// The audio device on SDL2_mixer (loaded when the output opens): each audio source plays on a
// mixer channel of its own.
// Implemented: play from any offset (a resumed source continues where it paused), pause, stop,
// volume per source; clips found by name as WAV or OGG files in the clip folder, read once.
// The output opens on a thread of its own once StartOpening is called (the window calls it after its
// first present), so the first frame waits neither for a sound server or a missing sound card nor
// for SDL2_mixer's libraries to load; a call that needs the output waits for the opening to end, or
// opens it itself when it has not begun.
// Missing: streaming (clips are decoded whole), 3D placement, effects, pitch.

#include "engine/audio/IAudioDevice.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

struct Mix_Chunk;

namespace Engine {

class SdlAudioDevice : public IAudioDevice {
public:
    static constexpr int Channels = 16;

    // Without sound output the device stays silent, which the first call that needs the output
    // reports once as a warning.
    explicit SdlAudioDevice(std::filesystem::path clipFolder);
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
    ~SdlAudioDevice() override;

    void Play(const AudioSource& source, const AudioClip& clip, double offsetSeconds) override;
    void Pause(const AudioSource& source) override;
    void Stop(const AudioSource& source) override;
    void SetVolume(const AudioSource& source, float volume) override;

    // Opens the sound output on a thread of its own; once only.
    void StartOpening();
    // Waits for the opening (or opens now); whether there is sound output.
    bool Opened();
    // Whether the source's channel is sounding now (for tests and the status line).
    bool IsSounding(const AudioSource& source);
    // The file a clip name maps to: "Music\\Calm" → <folder>/Music/Calm.wav (or .ogg).
    std::filesystem::path ClipPath(const std::string& clipName) const;

private:
    struct Voice {
        int channel = -1;
        float volume = 1;
        Mix_Chunk* tail = nullptr; // the rest of a clip played from an offset; borrows its samples
    };

    void Open();
    // Whether the output is open, neither starting the opening nor waiting for it.
    bool OutputOpen() const;
    Mix_Chunk* Load(const std::string& clipName);
    Voice& VoiceOf(const AudioSource& source);
    void Release(Voice& voice);

    std::filesystem::path folder;
    std::map<std::string, Mix_Chunk*> chunks; // null: the clip has no file (warned once)
    std::map<const AudioSource*, Voice> voices;
    int bytesPerSecond = 0;
    int frameBytes = 1;
    bool channelUsed[Channels] = {};
    // Written by the opening thread only until it is joined.
    struct Mixer;
    std::unique_ptr<Mixer> mixer;
    std::thread opening;
    bool openingBegun = false;
    bool open = false;
    std::string openError;
};

} // namespace Engine
