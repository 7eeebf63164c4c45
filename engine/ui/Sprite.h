#pragma once

#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

// An image asset; shared by every graphic that shows it.
struct Sprite {
    std::string name;
    Vector2 size{};
};

// The sprites a text label can draw inline, by index.
struct SpriteAsset {
    std::string name;
    std::vector<std::shared_ptr<const Sprite>> sprites;
};

} // namespace Engine
