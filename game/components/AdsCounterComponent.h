#pragma once

#include "common/core/IInitializable.h"
#include "engine/core/Component.h"
#include "game/GameDeclarations.h"

#include <string>
#include <string_view>

namespace Engine {
class TextLabel;
}

namespace Assets::Scripts::Components {

// The label that shows the watched-advertisements count behind the counter's icon.
class AdsCounterComponent : public Engine::Cloneable<AdsCounterComponent>,
                            public Common::Scripts::Contracts::IInitializable {
public:
    // Draws the counter's icon in front of the number.
    static constexpr std::string_view IconTag = "<sprite index=\"0\"/>";

    Engine::Routine Initialize() override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::TextLabel* textMeshPro = nullptr;
    Models::States::GameState* gameState = nullptr;
    std::string text; // reused every frame
};

} // namespace Assets::Scripts::Components
