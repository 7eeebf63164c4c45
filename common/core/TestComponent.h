#pragma once

#include "engine/core/Component.h"

namespace Assets::Common::Scripts::Components {

// Marks an object that exists only for work in the scene editor: it switches itself off.
class TestComponent : public Engine::Cloneable<TestComponent> {
protected:
    void OnCreate() override;
};

} // namespace Assets::Common::Scripts::Components
