/*
 * Subscribes an interface part to the start message and answers it by setting the opening trigger
 * on the animator found at initialisation; an object without an animator ignores the message.
 */
#include "game/components/OpensWithInterface.h"

#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"

namespace Assets::Scripts::Components {

using Models::Messages::PlayStartUiAnimationMessage;

void OpensWithInterface::OnMessage(const PlayStartUiAnimationMessage&) {
    if (animator) animator->SetTrigger(OpenedTrigger);
}

Engine::Routine OpensWithInterface::InitializeRoutine() {
    InitializeOpening();
    co_await Engine::NextFrame{};
}

void OpensWithInterface::InitializeOpening() {
    MessagingSubscriberComponent::Initialize();
    animator = GetGameObject().GetComponent<Engine::Animator>();
}

} // namespace Assets::Scripts::Components
