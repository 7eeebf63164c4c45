#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace App {

// The samples of a clip the start scene names, music loop or sound effect, made by our synthesizer:
// interleaved stereo 16-bit at MusicGen::Synth::SampleRate; empty for any other name. The build
// writes them all as WAV files (tools/musicgen); the page makes them in a worker.
std::vector<std::int16_t> RenderClip(const std::string& clipName);

// Every clip name RenderClip knows, music first.
std::vector<std::string> ClipNames();

} // namespace App
