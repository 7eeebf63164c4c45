// Writes the game's music loops as WAV files: musicgen OUTPUT_FOLDER
// One file per track the start scene names, each exactly as long as the scene says.

#include "app/MusicStyles.h"
#include "app/MusicSynth.h"

#include "app/StartScene.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: musicgen OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        std::size_t index = 0;
        for (const App::MusicTrack& track : App::MusicTracks) {
            const MusicGen::Style& style = MusicGen::StyleForTrack(index++);
            std::filesystem::path file = std::filesystem::path(argv[1]) / (std::string(track.name) + ".wav");
            MusicGen::Synth::WriteWav(file, MusicGen::Synth::Render(style, track.seconds));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "musicgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
