#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace Engine {
class GameObject;
}

namespace Assets::Scripts::Components {

// One slot of a number display: a child object per glyph, index = the digit it shows.
class Digits : public Engine::Cloneable<Digits> {
public:
    std::vector<Engine::GameObject*> digits;

    // Shows glyph `digit` alone; a digit outside the glyphs shows nothing.
    void SetDigit(int digit);

    void RemapReferences(const Engine::ObjectMap& map) override;
};

} // namespace Assets::Scripts::Components
