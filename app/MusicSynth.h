#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace MusicGen {

// A loop as the composer describes it: tempo, key, chords and which parts play.
struct Style {
    std::string name;
    double bpm = 120;
    int rootMidi = 60; // the key's tonic
    bool minor = false;
    std::vector<int> progression; // scale degrees (0-based), one chord per bar, repeated
    int arpeggioSteps = 8;        // notes per bar; 0: no arpeggio
    bool drums = true;
    bool bells = false;
    std::uint32_t seed = 1;
};

// One sounding part of an effect: a pitch that glides from one note to another while it decays.
struct Tone {
    enum class Wave { Sine, Triangle, Bell, Noise };
    double start = 0; // seconds into the effect
    double length = 0.1;
    double fromMidi = 72, toMidi = 72;
    Wave wave = Wave::Sine;
    float gain = 0.5f;
    double decay = 10; // per second, after a 5 ms attack
    float pan = 0.5f;
};

// A short sound: tones laid over each other.
struct EffectStyle {
    std::string name;
    std::vector<Tone> tones;
};

// Renders stereo 16-bit samples that loop seamlessly: note tails wrap to the start.
class Synth {
public:
    static constexpr int SampleRate = 44100;

    static std::vector<std::int16_t> Render(const Style& style, double seconds);
    // Stereo 16-bit samples of an effect, `seconds` long, silent at both ends (no loop).
    static std::vector<std::int16_t> RenderEffect(const EffectStyle& effect, double seconds);
    // Throws std::runtime_error naming the file when it cannot be written.
    static void WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& stereo);
};

} // namespace MusicGen
