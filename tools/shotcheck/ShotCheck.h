#pragma once

#include "engine/backend/gles/PngImage.h"

#include <string>
#include <vector>

namespace ShotCheck {

struct Probe {
    std::string name;
    int x = 0, y = 0;
    float r = 0, g = 0, b = 0; // expected colour before light, 0 … 1
    int reach = 3;             // pixels around (x, y) where the colour may show
    // Unlit (the sky): every channel within this of the expected (0 … 1). 0: lit, the hue decides.
    float within = 0;
    // Something the scene does not show now (a label not yet opened): its colour must not be there.
    bool absent = false;
};

// Problems found, one line each; empty when the picture passes.
std::vector<std::string> Check(const Engine::PngImage& image, int width, int height, const std::vector<Probe>& probes,
                               std::size_t minimumProbes);
// Whether a lit pixel plausibly shows a surface of the expected colour: same hue for colours,
// low saturation for greys; brightness is left to the light. An unlit probe's pixel has its colour.
bool Matches(const std::uint8_t* pixel, const Probe& expected);
// Reads the probe file the window writes (one JSON object per line).
std::vector<Probe> LoadProbes(const std::string& file);

} // namespace ShotCheck
