#pragma once

#include "common/audio/SoundEffectsManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <memory>
#include <vector>

namespace Engine {
class Transform;
}

namespace Assets::Scripts::Components {
class GlimmerackBaseModal;
class TextModal;
class SettingsModal;
class PillarsContainer;
class PlayerEntity;
} // namespace Assets::Scripts::Components

namespace Assets::Scripts::Contexts {

// The modal windows' templates, set in the scene.
struct ModalsSubContext {
    Engine::Transform* Parent = nullptr; // where window copies are placed
    Components::GlimmerackBaseModal* AuthorizationRequiredModal = nullptr;
    Components::TextModal* ErrorModal = nullptr;
    Components::SettingsModal* SettingsModal = nullptr;
};

// The leaderboard room's objects, set in the scene.
struct LevelSubContext {
    Components::PillarsContainer* PillarsContainer = nullptr;
    const Components::PlayerEntity* PlayerPf = nullptr; // the avatar, on a template tree
};

// The scene's resource holder: references to the scene objects and templates the services need.
class ResourceContext : public Engine::Component {
public:
    Contexts::LevelSubContext RoomSubContext;
    Contexts::ModalsSubContext ModalsSubContext;
    std::vector<Engine::AudioClipPtr> Audio; // the music tracks
    std::vector<Common::Scripts::Managers::SoundEffectsManager::Effect> SoundEffects;

    // Keeps a detached template alive as long as the holder; returns it for wiring.
    Engine::GameObject& KeepTemplate(std::unique_ptr<Engine::GameObject> objectTemplate) {
        templates.push_back(std::move(objectTemplate));
        return *templates.back();
    }

private:
    std::vector<std::unique_ptr<Engine::GameObject>> templates;
};

} // namespace Assets::Scripts::Contexts
