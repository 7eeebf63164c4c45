#pragma once

#include "app/MusicSynth.h"

#include <cstddef>
#include <iterator>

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

} // namespace MusicGen
