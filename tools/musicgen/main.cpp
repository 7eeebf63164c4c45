// Writes the game's music loops as WAV files: musicgen OUTPUT_FOLDER
// One file per track the start scene names, each exactly as long as the scene says.

#include "Synth.h"

#include "app/StartScene.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: musicgen OUTPUT_FOLDER\n");
        return 2;
    }
    // One composition per track, in the scene's order; more tracks than styles reuse them.
    const MusicGen::Style styles[] = {
        {"bright", 120, 62, false, {0, 4, 5, 3}, 8, true, false, 11},       // D major, I–V–vi–IV
        {"mellow", 90, 57, true, {0, 5, 2, 6, 0, 3}, 6, true, false, 23},   // A minor, i–VI–III–VII
        {"dreamy", 75, 65, false, {0, 3, 5, 4, 1}, 4, false, true, 37},     // F major, bells
    };
    try {
        std::size_t index = 0;
        for (const App::MusicTrack& track : App::MusicTracks) {
            const MusicGen::Style& style = styles[index++ % std::size(styles)];
            std::filesystem::path file = std::filesystem::path(argv[1]) / (std::string(track.name) + ".wav");
            MusicGen::Synth::WriteWav(file, MusicGen::Synth::Render(style, track.seconds));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "musicgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
