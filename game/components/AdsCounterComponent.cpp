/*
 * Shows the watched-ad count in the label on the same object, with IconTag in front. OnCreate
 * finds the label and Initialize resolves the game state; until both are set, OnUpdate does
 * nothing.
 */
#include "game/components/AdsCounterComponent.h"

#include "common/core/DiContainer.h"
#include "engine/core/GameObject.h"
#include "engine/ui/TextLabel.h"
#include "game/models/GameState.h"

#include <charconv>

namespace Assets::Scripts::Components {

using Common::Scripts::Systems::DiContainer;

void AdsCounterComponent::OnCreate() { textMeshPro = GetGameObject().GetComponent<Engine::TextLabel>(); }

Engine::Routine AdsCounterComponent::Initialize() {
    gameState = &DiContainer::Resolve<Models::States::GameState>();
    co_await Engine::NextFrame{};
}

void AdsCounterComponent::OnUpdate() {
    if (!gameState || !textMeshPro) return;
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, gameState->RoomState.AdsWatchedCount);
    // Rebuilt every update, but SetText ignores equal text, so an unchanged count leaves the
    // label's version alone.
    text.assign(IconTag);
    text.append(digits, end);
    textMeshPro->SetText(text);
}

} // namespace Assets::Scripts::Components
