#pragma once

#include "engine/render/Color.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Engine {
class Runtime;
}

namespace App {

// Where the start scene puts the pillars, the watch button, the gear, the sky, the player's cap, the
// bars' plates, an open window's panel and the outline of the caption under the button on screen and
// in which colour, as the engine's own camera math, property blocks and atmosphere say: what a
// screenshot check compares with.
class SceneProbe {
public:
    struct Sample {
        std::string name;
        int x = 0, y = 0; // pixel column and row, rows from the top as in the PNG
        Engine::Color color;
        int reach = 3; // pixels around the point where the colour may show
        // An unlit sample (the sky) is to show this colour within `within` a channel (0 … 1); a lit
        // one (0 here) only its hue, the light deciding the brightness.
        float within = 0;
        // Not shown now: its colour must not be found there.
        bool absent = false;
    };

    static std::vector<Sample> Take(Engine::Runtime& runtime);
    // One JSON object per line: {"name", "x", "y", "rgb": [r, g, b] (0 … 1), "reach"}, with "within"
    // for an unlit sample and "absent" for one that must not show; no lines when
    // `sceneHidden` (a full-screen ad is in front).
    static void Write(Engine::Runtime& runtime, const std::filesystem::path& file, bool sceneHidden = false);
};

} // namespace App
