#pragma once

#include "common/CommonDeclarations.h"
#include "common/core/IInitializable.h"
#include "common/coroutines/ICoroutineBuilder.h"
#include "engine/core/Component.h"

#include <memory>
#include <string_view>

namespace Engine {
class Material;
}

namespace Assets::Scripts::Components {

// The full-screen cover shown while a rewarded video starts. It runs nothing itself: it hands out
// show and hide chains that the caller splices into its own chain.
class TransitionScreenComponent : public Engine::Cloneable<TransitionScreenComponent>,
                                  public Common::Scripts::Contracts::IInitializable {
public:
    // The material property that drives the cover: 0 at the start of showing, 3 fully shown.
    static constexpr std::string_view ShiftProperty = "Shift";
    static constexpr float ShownShift = 3.0f;

    // Length of each ramp, seconds.
    float transitionDuration = 1.0f;

    Engine::Routine Initialize() override;

    // Unrun chains, also kept in activeCoroutine until their clearing step runs.
    Common::Scripts::Coroutines::BuilderPtr Show();
    Common::Scripts::Coroutines::BuilderPtr Hide();

    Engine::Material* CurrentMaterial() const { return currentMaterial.get(); }
    const Common::Scripts::Coroutines::BuilderPtr& ActiveCoroutine() const { return activeCoroutine; }

protected:
    void OnCreate() override;

private:
    Common::Scripts::Coroutines::CoroutineFactory& Factory();
    void SetShift(float value);

    std::shared_ptr<Engine::Material> currentMaterial;
    Common::Scripts::Coroutines::CoroutineFactory* coroutineFactory = nullptr;
    Common::Scripts::Coroutines::BuilderPtr activeCoroutine;
};

} // namespace Assets::Scripts::Components
