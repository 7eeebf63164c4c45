#pragma once

#include "common/CommonDeclarations.h"
#include "common/coroutines/ICoroutineBuilder.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "game/GameDeclarations.h"
#include "game/components/OpensWithInterface.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class MeshRenderer;
class ParticleSystem;
class Transform;
} // namespace Engine

namespace Assets::Scripts::Components {

class TransitionScreenComponent;

// The game's one action: touched while a rewarded video is available, it sinks, covers the screen,
// shows the video and uncovers. Its colour and glow show whether a video is available.
class WatchButton : public OpensWithInterface {
public:
    static constexpr std::string_view ButtonsLayer = "Buttons";
    static constexpr std::string_view StartAnimationState = "PlayButtonStartAnimation";
    static constexpr std::string_view ColorProperty = "_BaseColor";
    static constexpr float RayLength = 200.0f;
    static constexpr float PressDepth = 0.4f;
    static constexpr float PressSeconds = 0.2f;

    // The object that sinks when the button is pressed.
    Engine::Transform* parentContainer = nullptr;
    TransitionScreenComponent* transitionScreenComponent = nullptr;
    Engine::ParticleSystem* glowParticleSystem = nullptr;
    Engine::Color enableColor = Engine::Color::Green();
    Engine::Color disabledColor{0.5f, 0.5f, 0.5f, 1.0f};

    bool IsInitialized() const { return initialized; }
    const Common::Scripts::Coroutines::BuilderPtr& ActiveCoroutine() const { return activeCoroutine; }

protected:
    Engine::Routine InitializeRoutine() override;
    void OnUpdate() override;

private:
    void SetColor();
    void PlayParticles();
    void ProcessTouches();
    void PressButton(std::function<void()> callback);
    void ShowRewardedAd();

    Tolvenark::Integration::IronSources::IronSourceManager* adsManager = nullptr;
    Managers::GameManager* gameManager = nullptr;
    Common::Scripts::Coroutines::CoroutineFactory* coroutineFactory = nullptr;
    Common::Scripts::Coroutines::BuilderPtr activeCoroutine;
    Engine::MeshRenderer* meshRenderer = nullptr;
    Engine::MaterialPropertyBlock colorBlock;
    bool initialized = false;
    int buttonsMask = 0;
};

} // namespace Assets::Scripts::Components
