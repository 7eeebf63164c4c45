#pragma once

#include "common/core/IInitializable.h"
#include "common/input/PressButton.h"

namespace Assets::Scripts::Components {

// Opens the settings window, or brings the open one to the front. Touched before its
// initialization routine has run, it raises NotImplementedError.
class OptionsButton : public Common::Scripts::Components::PressButton,
                      public Common::Scripts::Contracts::IInitializable {
public:
    using PressButton::Initialize;
    Engine::Routine Initialize() override;
};

} // namespace Assets::Scripts::Components
