#pragma once

#include <string>

namespace Engine {

// An image drawn as a wipe over its rectangle instead of a sprite: cells grow from the top-left
// corner until they cover it all. A float property of the image's material drives it, from 0
// (nothing covered) to `coveredAt` (all covered); the scene names the property it animates.
struct ScreenWipe {
    std::string property;
    float coveredAt = 1;

    // The covered share in [0, 1] for a property value; 0 when `coveredAt` is not positive.
    float Progress(float value) const;
};

} // namespace Engine
