/*
 * Turns style and effect descriptions into interleaved stereo 16-bit samples by arithmetic alone,
 * and stores such samples as WAV. A loop is laid out bar by bar, its notes and drums added as
 * floats to one circular bus, which is then soft-clipped, scaled to a fixed peak and rounded. An
 * effect has its own path without the bus: its tones are summed into plain buffers and cut at the
 * end. Noise comes from a seeded generator passed from hit to hit, so the same input gives the
 * same hiss, and reordering the drum calls changes it.
 */
#include "app/MusicSynth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace MusicGen {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Equal temperament around note 69 = 440 Hz: 12 notes up doubles the pitch, so 81 gives 880 Hz.
// Fractions are valid, which the glides of effects need.
double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

int ScaleNote(const Style& s, int degree) {
    static const int major[] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = s.minor ? minor : major;
    // Integer division truncates toward zero, so negative degrees are shifted by 6 to round down
    // and keep index within 0 to 6. Degree -1 gives octave -1, index 6; degree 8 gives octave 1,
    // index 1, which in minor on root 57 is 57 + 12 + 2 = 71.
    int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    int index = degree - octave * 7;
    return s.rootMidi + octave * 12 + scale[index];
}

// A circular stereo mix bus: everything written past the end wraps to the start.
struct Bus {
    std::vector<float> left, right;
    explicit Bus(std::size_t frames) : left(frames, 0), right(frames, 0) {}
    // Pan runs from 0 (left) to 1 (right) as a linear split, so 0.5 puts half the value in each
    // channel. The modulo needs a bus of at least one frame.
    void Add(std::size_t at, float value, float pan) {
        std::size_t i = at % left.size();
        left[i] += value * (1 - pan);
        right[i] += value * pan;
    }
};

// One note of a voice: oscillator, envelope, brightness.
enum class Wave { Sine, Triangle, SoftSquare, Saw, Bell };

// Phase counts cycles, not radians; only its fraction matters, so 2.25 and 0.25 give the same
// value.
double Oscillator(Wave wave, double phase) {
    double p = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine: return std::sin(2 * Pi * p);
    case Wave::Triangle: return 4 * std::fabs(p - 0.5) - 1;
    case Wave::SoftSquare: return std::tanh(4 * std::sin(2 * Pi * p)) * 0.8;
    case Wave::Saw: return 2 * p - 1;
    case Wave::Bell: return std::sin(2 * Pi * p + 1.4 * std::sin(2 * Pi * p * 3.5));
    }
    return 0;
}

void Note(Bus& bus, double start, double length, double midi, Wave wave, float gain, float pan, double attack,
          double release, double detune = 0) {
    auto first = static_cast<std::size_t>(start * Synth::SampleRate);
    auto frames = static_cast<std::size_t>((length + release) * Synth::SampleRate);
    double hz = MidiHz(midi);
    double low = 0; // one-pole low-pass softens the brighter waves
    for (std::size_t i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / Synth::SampleRate;
        // Linear rise, level hold, then an exponential fall that reaches about 6 percent of full
        // level at the end of the release (exp(-1 / 0.35)).
        double env = t < attack ? t / attack : t < length ? 1.0 : std::exp(-(t - length) / (release * 0.35));
        if (wave == Wave::Bell) env *= std::exp(-t * 2.2);
        // Phase can be frequency times time because the pitch is fixed within a note; gliding
        // sounds have to sum it step by step instead.
        double v = Oscillator(wave, hz * t);
        if (detune != 0) v = 0.5 * (v + Oscillator(wave, hz * (1 + detune) * t));
        low += (v - low) * 0.18;
        double out = (wave == Wave::Saw || wave == Wave::SoftSquare) ? low : v;
        bus.Add(first + i, static_cast<float>(out * env * gain), pan);
    }
}

struct Noise {
    std::uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        // Takes the upper 23 bits, since the low bits of such a generator repeat quickly, and maps
        // them to -1 up to just under 1.
        return static_cast<float>((state >> 9) & 0x7FFFFF) / static_cast<float>(0x400000) - 1.0f;
    }
};

void Kick(Bus& bus, double start) {
    auto first = static_cast<std::size_t>(start * Synth::SampleRate);
    double phase = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.35 * Synth::SampleRate); ++i) {
        double t = static_cast<double>(i) / Synth::SampleRate;
        // The pitch drops from 155 Hz towards 45 Hz, so phase is accumulated per sample;
        // multiplying the current pitch by t would bend the sweep.
        phase += (45 + 110 * std::exp(-t * 28)) / Synth::SampleRate;
        bus.Add(first + i, static_cast<float>(std::sin(2 * Pi * phase) * std::exp(-t * 9) * 0.55), 0.5f);
    }
}

void Hat(Bus& bus, Noise& noise, double start, float gain) {
    auto first = static_cast<std::size_t>(start * Synth::SampleRate);
    float previous = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.06 * Synth::SampleRate); ++i) {
        double t = static_cast<double>(i) / Synth::SampleRate;
        float n = noise.Next();
        float high = n - previous; // a crude high-pass keeps only the hiss
        previous = n;
        bus.Add(first + i, static_cast<float>(high * std::exp(-t * 70) * gain), 0.62f);
    }
}

void Snare(Bus& bus, Noise& noise, double start) {
    auto first = static_cast<std::size_t>(start * Synth::SampleRate);
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.2 * Synth::SampleRate); ++i) {
        double t = static_cast<double>(i) / Synth::SampleRate;
        double body = std::sin(2 * Pi * 190 * t) * std::exp(-t * 30) * 0.25;
        double hiss = noise.Next() * std::exp(-t * 22) * 0.22;
        bus.Add(first + i, static_cast<float>(body + hiss), 0.45f);
    }
}

} // namespace

std::vector<std::int16_t> Synth::Render(const Style& s, double seconds) {
    // Written as negated comparisons so that NaN is refused along with zero and negatives.
    if (!(seconds > 0) || s.progression.empty() || !(s.bpm > 0))
        throw std::invalid_argument("A loop needs a length, chords and a tempo");
    const double beat = 60.0 / s.bpm, bar = beat * 4;
    const auto frames = static_cast<std::size_t>(std::llround(seconds * SampleRate));
    // The loop keeps the requested length and the bar count is rounded to fit. At 120 bpm a bar
    // lasts 2 s, so 29.5 s gives 14.75, hence 15 bars, and the end of the last one wraps onto the
    // start.
    const int bars = std::max(1, static_cast<int>(std::lround(seconds / bar)));
    Bus bus(frames);
    // The multiplier spreads neighbouring seeds far apart, and the added 1 gives seed 0 a non-zero
    // state.
    Noise noise{s.seed * 2654435761u + 1};

    for (int b = 0; b < bars; ++b) {
        double t0 = b * bar;
        int degree = s.progression[static_cast<std::size_t>(b) % s.progression.size()];
        // Every other scale step makes a triad whose quality follows from the key: root 62 in
        // major with degree 5 gives 71, 74, 78, a minor chord.
        int chord[3] = {ScaleNote(s, degree), ScaleNote(s, degree + 2), ScaleNote(s, degree + 4)};
        // Pad: the triad held for the bar, detuned for width.
        for (int k = 0; k < 3; ++k)
            Note(bus, t0, bar * 0.96, chord[k] - 12, Wave::Saw, 0.05f, 0.3f + 0.2f * k, 0.35, 0.6, 0.004);
        // Bass: root on the beats, a fifth on the last.
        for (int q = 0; q < 4; ++q) {
            int note = (q == 3 ? ScaleNote(s, degree + 4) : chord[0]) - 24;
            Note(bus, t0 + q * beat, beat * 0.7, note, Wave::Triangle, 0.22f, 0.5f, 0.01, 0.08);
        }
        // Arpeggio over the triad and its octave.
        if (s.arpeggioSteps > 0) {
            double step = bar / s.arpeggioSteps;
            for (int k = 0; k < s.arpeggioSteps; ++k) {
                static const int order[] = {0, 1, 2, 3, 2, 1, 0, 2};
                // Pick 3 stands for the root an octave up and is no index into chord. The pattern
                // restarts each bar, so 6 steps play 0, 1, 2, 3, 2, 1.
                int pick = order[k % 8];
                int note = pick == 3 ? chord[0] + 12 : chord[pick];
                Note(bus, t0 + k * step, step * 0.55, note + 12, s.bells ? Wave::Bell : Wave::SoftSquare,
                     s.bells ? 0.09f : 0.06f, k % 2 ? 0.7f : 0.3f, 0.004, s.bells ? 0.9 : 0.12);
            }
        }
        if (s.drums) {
            // Kick on beats one and three, snare on two and four, a hat halfway through each beat.
            for (int q = 0; q < 4; ++q) {
                if (q % 2 == 0) Kick(bus, t0 + q * beat);
                else Snare(bus, noise, t0 + q * beat);
                Hat(bus, noise, t0 + q * beat + beat * 0.5, 0.18f);
            }
        } else {
            Hat(bus, noise, t0 + beat * 2, 0.08f);
        }
    }

    // The peak is measured after tanh has rounded off loud overlaps, so the scaling needs this
    // full pass first. The loudest sample ends at 0.8 of full scale, about 26214, and a silent mix
    // gets gain 0 instead of a division by zero.
    float peak = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        bus.left[i] = std::tanh(bus.left[i] * 1.1f);
        bus.right[i] = std::tanh(bus.right[i] * 1.1f);
        peak = std::max({peak, std::fabs(bus.left[i]), std::fabs(bus.right[i])});
    }
    float gain = peak > 0 ? 0.8f / peak : 0;
    std::vector<std::int16_t> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i * 2] = static_cast<std::int16_t>(std::lround(bus.left[i] * gain * 32767));
        out[i * 2 + 1] = static_cast<std::int16_t>(std::lround(bus.right[i] * gain * 32767));
    }
    return out;
}

std::vector<std::int16_t> Synth::RenderEffect(const EffectStyle& effect, double seconds) {
    if (!(seconds > 0) || effect.tones.empty()) throw std::invalid_argument("An effect needs a length and tones");
    const auto frames = static_cast<std::size_t>(std::llround(seconds * SampleRate));
    std::vector<float> left(frames, 0), right(frames, 0);
    Noise noise{2463534242u};
    for (const Tone& tone : effect.tones) {
        const auto first = static_cast<std::size_t>(tone.start * SampleRate);
        const auto count = static_cast<std::size_t>(tone.length * SampleRate);
        double phase = 0;
        // Frames past the requested length are dropped, not wrapped, so a tone that runs over is
        // cut short.
        for (std::size_t i = 0; i < count && first + i < frames; ++i) {
            const double t = static_cast<double>(i) / SampleRate;
            const double along = tone.length > 0 ? t / tone.length : 0;
            // The glide is linear in notes, not in Hz: from 62 to 45 it passes 53.5 halfway.
            phase += MidiHz(tone.fromMidi + (tone.toMidi - tone.fromMidi) * along) / SampleRate;
            double v = 0;
            switch (tone.wave) {
            case Tone::Wave::Sine: v = Oscillator(Wave::Sine, phase); break;
            case Tone::Wave::Triangle: v = Oscillator(Wave::Triangle, phase); break;
            // Computed here on the unwrapped phase so that the 3.5 ratio runs on across cycles;
            // Oscillator wraps first and would restart the modulator every cycle.
            case Tone::Wave::Bell: v = std::sin(2 * Pi * phase + 1.4 * std::sin(2 * Pi * phase * 3.5)); break;
            case Tone::Wave::Noise: v = noise.Next(); break;
            }
            // A 5 ms attack and a 10 ms release keep both ends free of clicks.
            const double remaining = tone.length - t;
            // The smallest factor wins, so short tones keep both ramps: one of 0.02 s is at full
            // edge only from 5 ms to 10 ms.
            const double edge = std::min({1.0, t / 0.005, remaining / 0.01});
            const double out = v * edge * std::exp(-t * tone.decay) * tone.gain;
            left[first + i] += static_cast<float>(out * (1 - tone.pan));
            right[first + i] += static_cast<float>(out * tone.pan);
        }
    }
    float peak = 0;
    for (std::size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    // No soft clipping here, so tone gains matter only relative to each other: doubling all of
    // them gives the same samples.
    const float gain = peak > 0 ? 0.7f / peak : 0;
    std::vector<std::int16_t> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i * 2] = static_cast<std::int16_t>(std::lround(left[i] * gain * 32767));
        out[i * 2 + 1] = static_cast<std::int16_t>(std::lround(right[i] * gain * 32767));
    }
    return out;
}

// Expects interleaved left and right samples at SampleRate. Fields go out byte by byte, low byte
// first, as WAV requires, whatever the host's byte order.
void Synth::WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& stereo) {
    auto put32 = [](std::ofstream& o, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [](std::ofstream& o, std::uint16_t v) {
        o.put(static_cast<char>(v & 0xFF));
        o.put(static_cast<char>(v >> 8));
    };
    std::filesystem::create_directories(file.parent_path());
    std::ofstream o(file, std::ios::binary | std::ios::trunc);
    const auto bytes = static_cast<std::uint32_t>(stereo.size() * 2);
    o.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    put32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    put32(o, 16);
    put16(o, 1); // PCM
    put16(o, 2);
    put32(o, SampleRate);
    // Bytes per second: two channels of two bytes make 4 per frame, 176400 in all.
    put32(o, SampleRate * 4);
    put16(o, 4);
    put16(o, 16);
    o.write("data", 4);
    put32(o, bytes);
    for (std::int16_t v : stereo) put16(o, static_cast<std::uint16_t>(v));
    // A failed open stays set on the stream through all the puts, so this one test after the last
    // sample catches it.
    if (!o) throw std::runtime_error("Cannot write " + file.string());
}

} // namespace MusicGen
