#pragma once

#include "common/CommonDeclarations.h"
#include "common/input/SimpleButton.h"
#include "engine/render/Color.h"

namespace Engine {
class TextLabel;
}

namespace Assets::Scripts::Components {

// Sets the sound to the state it stands for; its label's colour shows whether that is the
// current setting.
class AudioToggleButton : public Engine::Cloneable<AudioToggleButton, Common::Scripts::Components::SimpleButton> {
public:
    AudioToggleButton() = default;
    // A copy keeps the scene data and points at the label in its own tree.
    AudioToggleButton(const AudioToggleButton& other)
        : Cloneable(other), enabled(other.enabled), enabledColor(other.enabledColor),
          disabledColor(other.disabledColor), textMesh(other.textMesh) {}

    // Scene data.
    bool enabled = true;
    Engine::Color enabledColor = Engine::Color::White();
    Engine::Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    Engine::TextLabel* textMesh = nullptr;

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    Common::Scripts::Models::BaseGameSettings* settings = nullptr;
};

} // namespace Assets::Scripts::Components
