#pragma once

#include "app/MusicSynth.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace MusicGen {

// One composition per music track, in the start scene's order; more tracks than styles reuse
// them. The build writes them as WAV files (tools/musicgen); the browser makes them as they are played.
inline const Style& StyleForTrack(std::size_t index) {
    static const Style styles[] = {
        {"bright", 120, 62, false, {0, 4, 5, 3}, 8, true, false, 11},     // D major, I–V–vi–IV
        {"mellow", 90, 57, true, {0, 5, 2, 6, 0, 3}, 6, true, false, 23}, // A minor, i–VI–III–VII
        {"dreamy", 75, 65, false, {0, 3, 5, 4, 1}, 4, false, true, 37},   // F major, bells
    };
    return styles[index % std::size(styles)];
}

// The sound effects by name, as the start scene lists them (EffectClips); null for another name.
inline const EffectStyle* EffectStyleFor(std::string_view name) {
    using W = Tone::Wave;
    static const EffectStyle effects[] = {
        {"Tap", {{0, 0.07, 91, 86, W::Sine, 0.6f, 45}, {0, 0.02, 60, 60, W::Noise, 0.15f, 120}}},
        {"WindowOpen",
         {{0, 0.12, 76, 76, W::Triangle, 0.5f, 14, 0.45f}, {0.09, 0.2, 83, 83, W::Triangle, 0.5f, 12, 0.55f}}},
        {"WindowClose",
         {{0, 0.12, 83, 83, W::Triangle, 0.5f, 14, 0.55f}, {0.09, 0.2, 76, 76, W::Triangle, 0.5f, 12, 0.45f}}},
        {"WatchPress", {{0, 0.35, 62, 45, W::Sine, 0.9f, 7}, {0, 0.05, 60, 60, W::Noise, 0.2f, 60}}},
        {"Reward",
         {{0, 0.6, 79, 79, W::Bell, 0.4f, 4, 0.35f},
          {0.1, 0.6, 83, 83, W::Bell, 0.4f, 4, 0.45f},
          {0.2, 0.6, 86, 86, W::Bell, 0.4f, 4, 0.55f},
          {0.3, 0.7, 91, 91, W::Bell, 0.45f, 3.5, 0.65f}}},
        {"PlaceWon",
         {{0, 0.25, 72, 72, W::Triangle, 0.5f, 5},
          {0.12, 0.25, 76, 76, W::Triangle, 0.5f, 5},
          {0.24, 0.25, 79, 79, W::Triangle, 0.5f, 5},
          {0.36, 1.2, 84, 84, W::Triangle, 0.6f, 2.5},
          {0.36, 1.2, 72, 72, W::Sine, 0.35f, 2.5},
          {0.45, 0.8, 96, 96, W::Bell, 0.2f, 5, 0.3f},
          {0.6, 0.8, 100, 100, W::Bell, 0.2f, 5, 0.7f},
          {0.75, 0.8, 103, 103, W::Bell, 0.2f, 5, 0.5f}}},
    };
    for (const EffectStyle& effect : effects)
        if (effect.name == name) return &effect;
    return nullptr;
}

} // namespace MusicGen
