#pragma once

#include "common/modals/BaseModalComponent.h"
#include "game/constants/ModalTypes.h"

#include <vector>

namespace Engine {
class Graphic;
class Transform;
} // namespace Engine

namespace Assets::Scripts::Components {

// The game's window: its content pops to 105 % and back when shown, and every graphic of the
// window fades out before it closes. A close asked for while the window is appearing is ignored.
class GlimmerackBaseModal
    : public Engine::Cloneable<GlimmerackBaseModal, Common::Scripts::Components::BaseModalComponent> {
public:
    GlimmerackBaseModal() = default;
    // A copy keeps the scene settings; it collects its own graphics.
    GlimmerackBaseModal(const GlimmerackBaseModal& other)
        : Cloneable(other), ModalType(other.ModalType), contentTransform(other.contentTransform) {}

    Constants::ModalTypes ModalType{};             // none until the scene sets it
    Engine::Transform* contentTransform = nullptr; // the part that pops in

    // The base wiring, then every graphic of the window's hierarchy, inactive ones included.
    Engine::Routine Initialize() override;
    void Show() override;
    void Close() override;

    const std::vector<Engine::Graphic*>& Graphics() const { return graphics; }

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    std::vector<Engine::Graphic*> graphics;
};

} // namespace Assets::Scripts::Components
