#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "game/components/PlayerEntity.h"

#include <memory>

namespace SceneTests {

// The avatar template as the scene wires it: the player on the root, a "Model" child with the
// animator, and a "Sparkles" child with the spawn effect.
inline std::unique_ptr<Engine::GameObject> MakeAvatarTemplate() {
    auto avatar = Engine::GameObject::CreateTemplate("Avatar");
    auto& player = avatar->AddComponent<Assets::Scripts::Components::PlayerEntity>();
    auto& model = avatar->CreateChild("Model");
    player.modelTransform = &model.GetTransform();
    player.modelAnimator = &model.AddComponent<Engine::Animator>();
    player.spawnParticleSystem = &avatar->CreateChild("Sparkles").AddComponent<Engine::ParticleSystem>();
    return avatar;
}

} // namespace SceneTests
