#pragma once

#include "engine/core/Component.h"

#include <string>
#include <string_view>

namespace Assets::Scripts::Components {

class Digits;

// A number shown as a row of digit slots, rebuilt when the text changes.
class DigitsContainer : public Engine::Cloneable<DigitsContainer> {
public:
    // The slot template; a component on a template tree.
    const Digits* digitsPf = nullptr;

    void SetDigits(std::string_view digitsText);
    const std::string& OriginalText() const { return originalText; }

    void RemapReferences(const Engine::ObjectMap& map) override;

private:
    std::string originalText;
};

} // namespace Assets::Scripts::Components
