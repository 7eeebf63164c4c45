#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Engine {
class Runtime;
}

namespace App {

// The interface's texts a player can read now (active, not faded out, not empty, at least partly
// on screen) with their line size in points (CSS pixels in the page): what the tests hold against
// the smallest size that stays readable.
class ScreenTexts {
public:
    struct Line {
        std::string text;
        float points = 0;
    };

    static std::vector<Line> Take(Engine::Runtime& runtime);
    // [{"text", "points"}, …]
    static nlohmann::json ToJson(const std::vector<Line>& lines);
};

} // namespace App
