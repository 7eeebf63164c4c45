/*
 * Builds one scale chain when the button is initialized and replays it on each press.
 * pressCoroutine keeps the chain between presses, while activeCoroutine refers to it only from the
 * start of a press until the chain's last step.
 */
#include "common/input/PressButton.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Assets::Common::Scripts::Components {

namespace Steps = Coroutines::CommonCoroutineBuilderExtensions;

void PressButton::Initialize(Action value) {
    rectTransform = GetGameObject().GetComponent<Engine::RectTransform>();
    SetAction(std::move(value));
    pressCoroutine = Systems::DiContainer::Resolve<Coroutines::CoroutineFactory>().Create();
    // Read once and captured by value, so initialize while the button is at rest: a scale of 1
    // gives a press down to 0.9, but a call mid-press takes the shrunken scale as the new rest.
    const Engine::Vector3 rest = GetTransform().LocalScale();
    auto setScale = [this](Engine::Vector3 v) { GetTransform().SetLocalScale(v); };
    Steps::ChangeValue(*pressCoroutine, rest, rest * 0.9f, setScale, 0.1f);
    // Both ends are the rest scale: the button snaps back and holds.
    Steps::ChangeValue(*pressCoroutine, rest, rest, setScale, 0.1f);
    Steps::AddAction(*pressCoroutine, [this] { activeCoroutine = nullptr; });
}

void PressButton::TouchBeganCallback(Engine::Vector2 position) {
    RequiredAction(); // a button without an action throws before it moves
    if (activeCoroutine) activeCoroutine->Stop();
    // Runs before the chain starts, so an error thrown by the action leaves without starting a new
    // animation.
    RunAction(position);
    pressCoroutine->Run();
    activeCoroutine = pressCoroutine;
}

void PressButton::OnDestroy() {
    CustomButton::OnDestroy();
    if (activeCoroutine) activeCoroutine->Stop();
}

} // namespace Assets::Common::Scripts::Components
