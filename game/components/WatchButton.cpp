/*
 * Turns a touch on the button into a rewarded video and a higher count. Each frame it refreshes
 * the colour and glow from the advertisement manager, then tests for a new touch by casting a ray
 * into the scene. An accepted press builds one chain that moves the button, shows the cover,
 * requests the video and hides the cover. A held activeCoroutine blocks further presses, and the
 * reward goes straight to the game manager.
 */
#include "game/components/WatchButton.h"

#include "common/audio/SoundEffectsManager.h"
#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/input/InputHelper.h"
#include "common/input/UiHelper.h"
#include "common/services/IronSourceManager.h"
#include "common/ui/TransformerHelper.h"
#include "engine/core/GameObject.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/components/TransitionScreenComponent.h"
#include "game/constants/SoundEffectNames.h"
#include "game/managers/GameManager.h"

namespace Assets::Scripts::Components {

using Common::Scripts::Coroutines::CoroutineFactory;
using Common::Scripts::Helpers::InputHelper;
using Common::Scripts::Systems::DiContainer;
using Tolvenark::Integration::IronSources::IronSourceManager;
namespace Steps = Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

namespace {
// Index of the material that takes the colour; a mesh with fewer than two materials is left
// uncoloured.
constexpr std::size_t ColorMaterialIndex = 1;
}

Engine::Routine WatchButton::InitializeRoutine() {
    InitializeOpening();
    meshRenderer = GetGameObject().GetComponent<Engine::MeshRenderer>();
    adsManager = &DiContainer::Resolve<IronSourceManager>();
    gameManager = &DiContainer::Resolve<Managers::GameManager>();
    coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    buttonsMask = Engine::LayerMask::GetMask({ButtonsLayer});
    // Touches count only after this wait, while the colour can follow as soon as adsManager is
    // set. ProcessTouches relies on initialized to know that the manager, factory and mask are
    // ready.
    co_await Engine::NextFrame{};
    initialized = true;
}

void WatchButton::OnUpdate() {
    SetColor();
    PlayParticles();
    ProcessTouches();
}

void WatchButton::SetColor() {
    if (!adsManager || !meshRenderer) return;
    if (meshRenderer->SharedMaterials().size() <= ColorMaterialIndex) return;
    // Cleared rather than made anew, so the frame does not allocate.
    colorBlock.Clear();
    // The property block overrides the colour for this renderer alone, leaving the shared material
    // untouched for other objects.
    colorBlock.SetColor(ColorProperty, adsManager->RewardedAdIsLoaded() ? enableColor : disabledColor);
    meshRenderer->SetPropertyBlock(colorBlock, static_cast<int>(ColorMaterialIndex));
}

void WatchButton::PlayParticles() {
    if (!animator || !glowParticleSystem) return;
    // Until the animator has reached this state on layer 0 the glow is left as the scene set it.
    if (!animator->GetCurrentAnimatorStateInfo(0).IsName(StartAnimationState)) return;
    glowParticleSystem->GetGameObject().SetActive(true);
    bool available = adsManager && adsManager->RewardedAdIsLoaded();
    // Without a video only the emission stops; the system keeps playing, so the glow can resume
    // once one is loaded.
    glowParticleSystem->SetEmissionEnabled(available);
    if (!glowParticleSystem->IsPlaying()) glowParticleSystem->Play();
}

void WatchButton::ProcessTouches() {
    if (!initialized) return;
    for (const Engine::Touch& touch : InputHelper::GetTouches()) {
        if (touch.phase != Engine::TouchPhase::Began) continue;
        // Only the first touch that began this frame is tested, and only where the interface in
        // front (a bar, a window, its shade) does not take it.
        if (Common::Scripts::Helpers::UiHelper::IsOverInterface(touch.position)) return;
        Engine::Camera* camera = Engine::Camera::Main();
        if (!camera) return;
        Engine::Ray ray = camera->ScreenPointToRay({touch.position.x, touch.position.y, 0.0f});
        // The mask limits the ray to the buttons layer, so objects on other layers neither block
        // nor trigger a press, and hits beyond 200 units do not count.
        if (Engine::Physics::Raycast(ray, RayLength, buttonsMask)) PressButton([this] { ShowRewardedAd(); });
        return;
    }
}

void WatchButton::PressButton(std::function<void()> callback) {
    // Relies on ProcessTouches having checked initialized, as adsManager is used without a null
    // check. A press is dropped, not queued, while another is under way or no video is loaded.
    if (activeCoroutine || !adsManager->RewardedAdIsLoaded()) return;
    Common::Scripts::Managers::SoundEffectsManager::PlayIfRegistered(Constants::SoundEffectNames::WatchPress);
    Engine::Transform* container = parentContainer ? parentContainer : &GetTransform();
    // Heights are measured from where the container stands at the press: from 2.0 it sinks to 1.6
    // in 0.2 s.
    float y0 = container->Position().y;
    auto setHeight = [container](float y) {
        Common::Scripts::Helpers::TransformerHelper::ChangePosition(*container, {}, y);
    };
    auto chain = coroutineFactory->Create();
    Steps::ChangeValue(*chain, y0, y0 - PressDepth, setHeight, PressSeconds);
    Steps::ChangeValue(*chain, y0, y0, setHeight, PressSeconds);
    chain->InParallel();
    if (transitionScreenComponent) chain->Add(*transitionScreenComponent->Show());
    // Back to sequence, so that the callback is a step of its own after the cover's show chain
    // instead of running beside it.
    chain->InSequence();
    Steps::AddAction(*chain, std::move(callback));
    // The guard is released before the hide chain, so uncovering the screen does not hold back the
    // next press.
    Steps::AddAction(*chain, [this] { activeCoroutine.reset(); });
    if (transitionScreenComponent) chain->Add(*transitionScreenComponent->Hide());
    activeCoroutine = chain;
    chain->Run();
}

void WatchButton::ShowRewardedAd() {
    // The reward may come after a scene load has replaced this button: it goes to the game manager,
    // which outlives the scene, not through the button.
    adsManager->ShowRewardedAd([gameManager = gameManager](bool success) {
        if (success) gameManager->IncreaseWatchedAdsCount(1);
    });
}

} // namespace Assets::Scripts::Components
