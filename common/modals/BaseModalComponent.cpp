/*
 * Wires a window's close controls and ties the lifetime of its coroutine chains to the window. The
 * manager's opening chain runs Initialize and then Show; subclasses and the manager hand over
 * their chains through BindCoroutine, and OnDestroy stops whatever is left.
 */
#include "common/modals/BaseModalComponent.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/input/PressButton.h"
#include "common/input/SimpleButton.h"
#include "engine/core/ObjectMap.h"

namespace Assets::Common::Scripts::Components {

// The button pointers still name the original's buttons until RemapReferences moves them to the
// copy's own. Callback, argument, chains and factory start empty.
BaseModalComponent::BaseModalComponent(const BaseModalComponent& other)
    : Engine::Component(other), Contracts::IModal(other), closeButton(other.closeButton), background(other.background),
      IsPrefab(other.IsPrefab), IsCloseable(other.IsCloseable) {}

Engine::Routine BaseModalComponent::Initialize() {
    corotineFactory = &Systems::DiContainer::Resolve<Coroutines::CoroutineFactory>();
    // The window's closing is heard instead of a tap.
    if (closeButton) {
        closeButton->TapSound = false;
        closeButton->Initialize([this](Engine::Vector2) { CloseControlPressed(); });
    }
    if (background) {
        background->TapSound = false;
        background->Initialize([this](Engine::Vector2) { CloseControlPressed(); });
    }
    co_await Engine::NextFrame{};
}

Coroutines::CoroutineFactory& BaseModalComponent::Factory() {
    if (!corotineFactory) corotineFactory = &Systems::DiContainer::Resolve<Coroutines::CoroutineFactory>();
    return *corotineFactory;
}

void BaseModalComponent::BindCoroutine(Coroutines::BuilderPtr builder) {
    // Pruned on each call, so a window that stays open for long doesn't pile up ended chains.
    std::erase_if(boundCoroutines, [](const Coroutines::BuilderPtr& b) { return b->GetCoroutine().Ended(); });
    boundCoroutines.push_back(std::move(builder));
}

void BaseModalComponent::RemapReferences(const Engine::ObjectMap& map) {
    map.Remap(closeButton);
    map.Remap(background);
}

void BaseModalComponent::OnDestroy() {
    // Stopping may step chains that wait on these; none of them can reach this window again.
    auto bound = std::move(boundCoroutines);
    // A chain bound while the others stop lands in this emptied member and not in the local vector
    // being walked, whose iterators stay valid.
    boundCoroutines.clear();
    if (ActiveCoroutine) ActiveCoroutine->Stop();
    for (auto& b : bound) b->Stop();
}

} // namespace Assets::Common::Scripts::Components
