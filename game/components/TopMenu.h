#pragma once

#include "game/GameDeclarations.h"
#include "game/components/OpensWithInterface.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class TextLabel;
}
namespace Assets::Common::Scripts::Components {
class TextMeshProLocalized;
}

namespace Assets::Scripts::Components {

// The top bar: the watched-advertisements count with its icon and the localized number of players,
// both rebuilt every frame once the state is known; opens with the interface.
class TopMenu : public OpensWithInterface {
public:
    // Sprite 0 of the label's sprite set is the counter's icon.
    static constexpr std::string_view CounterFormat = "<sprite index=0>{0}";

    // Scene data.
    Engine::TextLabel* adsCounterText = nullptr;
    Common::Scripts::Components::TextMeshProLocalized* fromText = nullptr;

    // Nothing before the initialization routine has run: the lines keep their scene texts.
    void UpdateTexts();

protected:
    Engine::Routine InitializeRoutine() override;
    void OnUpdate() override { UpdateTexts(); }

private:
    Models::States::GameState* state = nullptr;
    std::string counterText; // reused every frame
};

} // namespace Assets::Scripts::Components
