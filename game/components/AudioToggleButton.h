#pragma once

#include "common/CommonDeclarations.h"
#include "common/input/SimpleButton.h"
#include "engine/render/Color.h"

namespace Engine {
class Image;
class TextLabel;
} // namespace Engine

namespace Assets::Scripts::Components {

// Sets the sound to the state it stands for; its label's colour shows whether that is the
// current setting, and so does its background's when the scene gives it one.
class AudioToggleButton : public Engine::Cloneable<AudioToggleButton, Common::Scripts::Components::SimpleButton> {
public:
    AudioToggleButton() = default;
    // A copy keeps the scene data and points at the label in its own tree.
    AudioToggleButton(const AudioToggleButton& other)
        : Cloneable(other), enabled(other.enabled), enabledColor(other.enabledColor),
          disabledColor(other.disabledColor), textMesh(other.textMesh), background(other.background),
          enabledBackground(other.enabledBackground), disabledBackground(other.disabledBackground) {}

    // Scene data.
    bool enabled = true;
    Engine::Color enabledColor = Engine::Color::White();
    Engine::Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    Engine::TextLabel* textMesh = nullptr;
    // Optional; its alpha is left alone (a closing window fades it).
    Engine::Image* background = nullptr;
    Engine::Color enabledBackground = Engine::Color::White();
    Engine::Color disabledBackground{0.5f, 0.5f, 0.5f, 1};

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    Common::Scripts::Models::BaseGameSettings* settings = nullptr;
};

} // namespace Assets::Scripts::Components
