/*
 * Switches glyph objects so that only the one at the digit's index is active; null slots are
 * skipped, and -1 hides them all.
 */
#include "game/components/Digits.h"

#include "engine/core/GameObject.h"
#include "engine/core/ObjectMap.h"

namespace Assets::Scripts::Components {

void Digits::SetDigit(int digit) {
    for (std::size_t j = 0; j < digits.size(); ++j)
        if (digits[j]) digits[j]->SetActive(static_cast<int>(j) == digit);
}

void Digits::RemapReferences(const Engine::ObjectMap& map) {
    for (Engine::GameObject*& glyph : digits) map.Remap(glyph);
}

} // namespace Assets::Scripts::Components
