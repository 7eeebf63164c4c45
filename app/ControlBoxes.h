#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Engine {
class Runtime;
}

namespace App {

// Where the controls a finger can tap now are on screen, in points (CSS pixels in the page) from
// the screen's top left: every interface button that is active, on a shown canvas and not faded
// out, and every button in the world (an active object's collider) as the main camera shows it.
// What the tests hold against the smallest size a thumb hits.
class ControlBoxes {
public:
    struct Box {
        std::string name;
        float x = 0, y = 0, width = 0, height = 0;
    };

    static std::vector<Box> Take(Engine::Runtime& runtime);
    // [{"name", "x", "y", "width", "height"}, …]
    static nlohmann::json ToJson(const std::vector<Box>& boxes);
};

} // namespace App
