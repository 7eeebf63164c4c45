#pragma once

#include "game/components/modals/GlimmerackBaseModal.h"

namespace Assets::Common::Scripts::Components {
class PressButton;
}

namespace Assets::Scripts::Components {

// The sign-in-required window. Neither its close button nor its background closes it; retry
// removes it at once and runs the action it was opened with.
class AuthorizationRequiredModal : public Engine::Cloneable<AuthorizationRequiredModal, GlimmerackBaseModal> {
public:
    Common::Scripts::Components::PressButton* retryButton = nullptr;

    // Throws std::logic_error (logged by the routine host) when the template has no retry button.
    Engine::Routine Initialize() override;
    void RemapReferences(const Engine::ObjectMap& map) override;

private:
    void Retry();
};

} // namespace Assets::Scripts::Components
