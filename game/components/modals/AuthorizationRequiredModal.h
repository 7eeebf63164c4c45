#pragma once

#include "game/components/modals/GlimmerackBaseModal.h"

namespace Assets::Common::Scripts::Components {
class PressButton;
}

namespace Assets::Scripts::Components {

// The sign-in-required window: its only way out is retry, which removes it at once and runs the
// action it was opened with. Neither a close button (the scene gives it none) nor its background
// closes it; the background swallows touches all the same.
class AuthorizationRequiredModal : public Engine::Cloneable<AuthorizationRequiredModal, GlimmerackBaseModal> {
public:
    Common::Scripts::Components::PressButton* retryButton = nullptr;

    // Throws std::logic_error (logged by the routine host) when the template has no retry button.
    Engine::Routine Initialize() override;
    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    void CloseControlPressed() override {}

private:
    void Retry();
};

} // namespace Assets::Scripts::Components
