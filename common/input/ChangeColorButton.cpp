/*
 * Builds one reusable chain (tint, wait, restore) at initialization and replays it after the
 * action on each touch.
 */
#include "common/input/ChangeColorButton.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

#include <stdexcept>

namespace Assets::Common::Scripts::Components {

namespace Steps = Coroutines::CommonCoroutineBuilderExtensions;

void ChangeColorButton::OnCreate() { image = GetGameObject().GetComponent<Engine::Image>(); }

void ChangeColorButton::Initialize(Action value) {
    if (!image) throw std::logic_error("ChangeColorButton on '" + GetGameObject().GetName() + "' has no image");
    SetAction(std::move(value));
    pressCoroutine = Systems::DiContainer::Resolve<Coroutines::CoroutineFactory>().Create();
    // Taken once here, not per press: a touch during the tint would otherwise save the pressed
    // colour as the one to restore.
    initialColor = image->GetColor();
    Steps::AddAction(*pressCoroutine, [this] { image->SetColor(PressedColor()); });
    Steps::Wait(*pressCoroutine, 0.2f);
    Steps::AddAction(*pressCoroutine, [this] { image->SetColor(initialColor); });
}

void ChangeColorButton::TouchBeganCallback(Engine::Vector2 position) {
    // Runs first: without an action it throws before the chain, null until Initialize, is
    // dereferenced.
    RunAction(position);
    // Run stops a chain still in progress and starts over, so a second touch 0.1 s after the first
    // holds the tint until about 0.3 s.
    pressCoroutine->Run();
}

void ChangeColorButton::OnDestroy() {
    CustomButton::OnDestroy();
    // The chain steps on the host, not on this object, so it must not outlive the image it tints.
    if (pressCoroutine) pressCoroutine->Stop();
}

} // namespace Assets::Common::Scripts::Components
