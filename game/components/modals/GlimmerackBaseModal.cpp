/*
 * Animates the window's opening and closing with coroutine chains. Initialize collects the
 * graphics that Close later fades, so it has to run first. Show holds its chain in ActiveCoroutine
 * until the pop ends, and Close does nothing while that is set.
 */
#include "game/components/modals/GlimmerackBaseModal.h"

#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectMap.h"
#include "engine/ui/Graphic.h"

#include <stdexcept>

namespace Assets::Scripts::Components {

namespace Steps = Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

Engine::Routine GlimmerackBaseModal::Initialize() {
    co_await BaseModalComponent::Initialize();
    // Emptied first, so a repeated initialization does not list a graphic twice.
    graphics.clear();
    GetGameObject().GetComponentsInChildren<Engine::Graphic>(graphics, true);
}

void GlimmerackBaseModal::Show() {
    auto builder = Factory().Create();
    // Depth 0 keeps the flat content flat.
    auto pop = [this](float v) {
        if (contentTransform) contentTransform->SetLocalScale({v, v, 0});
    };
    Steps::ChangeValue(*builder, 1.0f, 1.05f, pop, 0.15f);
    Steps::ChangeValue(*builder, 1.05f, 1.0f, pop, 0.15f);
    // Last step, 0.3 seconds in; until it runs, Close returns early.
    Steps::AddAction(*builder, [this] { ActiveCoroutine = nullptr; });
    ActiveCoroutine = builder;
    builder->Run();
}

void GlimmerackBaseModal::Close() {
    if (ActiveCoroutine) return;
    if (!CloseCallback)
        throw std::logic_error("Window '" + GetGameObject().GetName() + "' was not opened by a manager");
    auto builder = Factory().Create();
    builder->InParallel();
    // Each fade starts at the graphic's own alpha, so one at 0.6 goes from 0.6 to 0 without a
    // jump, and all run together.
    for (Engine::Graphic* graphic : graphics)
        Steps::ChangeValue(
            *builder, graphic->Alpha(), 0.0f, [graphic](float v) { graphic->SetAlpha(v); }, 0.05f);
    builder->InSequence();
    // In sequence after the fades, so the manager is told only once they are over.
    Steps::AddAction(*builder, [this] { CloseCallback(*this, true); });
    builder->Run();
    BindCoroutine(std::move(builder));
}

void GlimmerackBaseModal::RemapReferences(const Engine::ObjectMap& map) {
    BaseModalComponent::RemapReferences(map);
    map.Remap(contentTransform);
}

} // namespace Assets::Scripts::Components
