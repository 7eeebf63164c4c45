/*
 * Keeps looks in a flat list; Set overwrites an existing name, so a lookup has at most one match.
 */
#include "engine/ui/SpriteLook.h"

#include <algorithm>

namespace Engine {

void SpriteLookTable::Set(std::string spriteName, SpriteLook look) {
    auto found = std::find_if(looks.begin(), looks.end(), [&](const auto& entry) { return entry.first == spriteName; });
    if (found != looks.end()) found->second = std::move(look);
    else looks.emplace_back(std::move(spriteName), std::move(look));
}

// The reference may point into the list, so it should not be held across a later Set.
const SpriteLook& SpriteLookTable::For(std::string_view spriteName) const {
    for (const auto& [name, look] : looks)
        if (name == spriteName) return look;
    return Default();
}

const SpriteLook& SpriteLookTable::Default() {
    static const SpriteLook look;
    return look;
}

} // namespace Engine
