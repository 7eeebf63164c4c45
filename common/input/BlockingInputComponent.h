#pragma once

#include "common/input/ITouchSubscriber.h"
#include "engine/core/Component.h"

namespace Assets::Common::Scripts::Components {

// Placed on a panel with an image: swallows began and ended touches for everything behind the
// panel without reacting itself.
class BlockingInputComponent : public Engine::Cloneable<BlockingInputComponent>,
                               public virtual Contracts::ITouchSubscriber {
public:
    bool BlockInput() const override { return true; }
    void SetBlockInput(bool) override {}

protected:
    // Throws std::logic_error when the object has no image for the hit test to find.
    void OnCreate() override;
};

} // namespace Assets::Common::Scripts::Components
