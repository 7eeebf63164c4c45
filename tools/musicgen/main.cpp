// Writes the game's music loops and sound effects as WAV files: musicgen OUTPUT_FOLDER
// One file per clip the start scene names (Music/…, Effects/…), each exactly as long as the scene says.

#include "app/ClipRenderer.h"
#include "app/MusicSynth.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: musicgen OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        for (const std::string& name : App::ClipNames())
            MusicGen::Synth::WriteWav(std::filesystem::path(argv[1]) / (name + ".wav"), App::RenderClip(name));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "musicgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
