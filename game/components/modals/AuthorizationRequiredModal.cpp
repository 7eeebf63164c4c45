/*
 * Wires the retry button and, when it is pressed, closes the window through its manager's callback
 * before running the action it was opened with.
 */
#include "game/components/modals/AuthorizationRequiredModal.h"

#include "common/input/PressButton.h"
#include "common/input/SimpleButton.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectMap.h"

#include <any>
#include <functional>
#include <stdexcept>

namespace Assets::Scripts::Components {

Engine::Routine AuthorizationRequiredModal::Initialize() {
    // Live before the first frame in which the window can be touched.
    if (!retryButton) throw std::logic_error("Window '" + GetGameObject().GetName() + "' has no retry button");
    retryButton->Initialize([this](Engine::Vector2) { Retry(); });
    co_await GlimmerackBaseModal::Initialize();
}

void AuthorizationRequiredModal::Retry() {
    // Copied out first, because closing may destroy the window and Argument with it; after
    // CloseCallback no member is touched. An argument of another type leaves the action empty, and
    // the window just closes.
    std::function<void()> action;
    if (auto* given = std::any_cast<std::function<void()>>(&Argument)) action = *given;
    if (!CloseCallback)
        throw std::logic_error("Window '" + GetGameObject().GetName() + "' was not opened by a manager");
    CloseCallback(*this, true);
    if (action) action();
}

void AuthorizationRequiredModal::RemapReferences(const Engine::ObjectMap& map) {
    GlimmerackBaseModal::RemapReferences(map);
    map.Remap(retryButton);
}

} // namespace Assets::Scripts::Components
