/*
 * Builds the chains that cover and uncover the screen by ramping one float of a material. OnCreate
 * must come first, since it picks the material that the ramps write to. Show activates the object
 * and raises the value, Hide lowers it and deactivates the object; their steps take effect when a
 * caller runs the chain.
 */
#include "game/components/TransitionScreenComponent.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/ui/Image.h"

namespace Assets::Scripts::Components {

using Common::Scripts::Coroutines::BuilderPtr;
using Common::Scripts::Coroutines::CoroutineFactory;
using Common::Scripts::Systems::DiContainer;
namespace Steps = Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

void TransitionScreenComponent::OnCreate() {
    auto* image = GetGameObject().GetComponent<Engine::Image>();
    // The image's shared material is written to directly, so whatever else uses that material
    // changes with it.
    if (image && image->SharedMaterial()) {
        currentMaterial = image->SharedMaterial();
    } else {
        // An image on the default material gets its own, so the ramps have somewhere to go.
        currentMaterial = std::make_shared<Engine::Material>("TransitionScreen");
        // Without an image the material still exists, so SetShift has something to write to.
        if (image) image->SetMaterial(currentMaterial);
    }
    // Stays inactive until the first step of a Show chain runs.
    GetGameObject().SetActive(false);
}

Engine::Routine TransitionScreenComponent::Initialize() {
    coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    co_await Engine::NextFrame{};
}

CoroutineFactory& TransitionScreenComponent::Factory() {
    // A press may ask for a chain before this component's initialisation routine has run.
    if (!coroutineFactory) coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    return *coroutineFactory;
}

void TransitionScreenComponent::SetShift(float value) { currentMaterial->SetFloat(ShiftProperty, value); }

BuilderPtr TransitionScreenComponent::Show() {
    if (activeCoroutine) activeCoroutine->Stop();
    BuilderPtr chain = Factory().Create();
    Steps::AddAction(*chain, [this] { GetGameObject().SetActive(true); });
    Steps::AddAction(*chain, [this] { SetShift(0.0f); });
    Steps::ChangeValue(
        *chain, 0.0f, ShownShift, [this](float v) { SetShift(v); }, transitionDuration);
    // Drops only this component's hold on the finished chain; the caller has its own pointer.
    Steps::AddAction(*chain, [this] { activeCoroutine.reset(); });
    activeCoroutine = chain;
    return chain;
}

BuilderPtr TransitionScreenComponent::Hide() {
    if (activeCoroutine) activeCoroutine->Stop();
    BuilderPtr chain = Factory().Create();
    // Starts from fully shown whatever the material holds, then falls from 3 to 0 over
    // transitionDuration.
    Steps::AddAction(*chain, [this] { SetShift(ShownShift); });
    Steps::ChangeValue(
        *chain, ShownShift, 0.0f, [this](float v) { SetShift(v); }, transitionDuration);
    Steps::AddAction(*chain, [this] { activeCoroutine.reset(); });
    // Comes after the ramp, as deactivating earlier would cut the uncovering short.
    Steps::AddAction(*chain, [this] { GetGameObject().SetActive(false); });
    activeCoroutine = chain;
    return chain;
}

} // namespace Assets::Scripts::Components
