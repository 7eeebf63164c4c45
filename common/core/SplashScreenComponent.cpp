/*
 * Fades out a splash overlay through a coroutine chain. Creation collects the graphics once; Hide
 * then adds one fade for each, followed by the deactivation and the caller's action, and runs the
 * chain.
 */
#include "common/core/SplashScreenComponent.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/ui/ColorExtensions.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

#include <algorithm>

namespace Assets::Common::Scripts::Components {

using Coroutines::CoroutineFactory;
using Systems::DiContainer;
namespace Steps = Coroutines::CommonCoroutineBuilderExtensions;

void SplashScreenComponent::OnCreate() {
    graphics.clear();
    // A graphic reported twice is kept once, so it gets a single fade step.
    for (Engine::Graphic* g : GetGameObject().GetComponentsInChildren<Engine::Graphic>(true))
        if (std::find(graphics.begin(), graphics.end(), g) == graphics.end()) graphics.push_back(g);
}

void SplashScreenComponent::Show() { GetGameObject().SetActive(true); }

void SplashScreenComponent::Hide(std::function<void()> afterAction) {
    auto chain = DiContainer::Resolve<CoroutineFactory>().Create();
    // Parallel steps have no barrier between them: three graphics fade together in 0.5 seconds,
    // not one after another in 1.5.
    chain->InParallel();
    for (Engine::Graphic* g : graphics)
        Steps::ChangeValue(
            *chain, 1.0f, 0.0f, [g](float a) { g->SetColor(Extensions::ColorExtensions::ChangeAlpha(*g, a)); },
            FadeSeconds);
    // From here each added step is preceded by a barrier, so the splash stays active until the
    // last fade has ended.
    chain->InSequence();
    Steps::AddAction(*chain, [this] { GetGameObject().SetActive(false); });
    Steps::AddAction(*chain, [afterAction = std::move(afterAction)] {
        if (afterAction) afterAction();
    });
    chain->Run();
}

} // namespace Assets::Common::Scripts::Components
