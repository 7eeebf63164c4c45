#pragma once

#include "game/components/modals/GlimmerackBaseModal.h"

namespace Assets::Scripts::Components {

// The settings window; its content (the sound and language buttons) is scene data.
class SettingsModal : public Engine::Cloneable<SettingsModal, GlimmerackBaseModal> {};

} // namespace Assets::Scripts::Components
