#pragma once

#include "common/input/SimpleButton.h"

namespace Assets::Scripts::Components {

// Switches the language to Russian from English, and to English from any other language.
class LanguageButton : public Engine::Cloneable<LanguageButton, Common::Scripts::Components::SimpleButton> {
protected:
    void OnStart() override;
};

} // namespace Assets::Scripts::Components
