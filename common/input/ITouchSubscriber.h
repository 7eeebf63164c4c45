#pragma once

#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <vector>

namespace Assets::Common::Scripts::Contracts {

// Anything the touch dispatcher may find under a finger. Implemented virtually, so one object is
// one ITouchSubscriber however many of the callback interfaces it takes on.
class ITouchSubscriber {
public:
    virtual ~ITouchSubscriber() = default;
    // True: a began or ended touch that hits this item reaches nothing behind it.
    virtual bool BlockInput() const = 0;
    virtual void SetBlockInput(bool value) = 0;
};

class ITouchBeginSubscriber : public virtual ITouchSubscriber {
public:
    virtual void TouchBeganCallback(Engine::Vector2 position) = 0;
};

class ITouchMoveSubscriber : public virtual ITouchSubscriber {
public:
    // Every touch that moved this frame; the items under the first moved finger when it went down.
    virtual void TouchMoveCallback(const std::vector<Engine::Touch>& movedTouches,
                                   const std::vector<ITouchSubscriber*>& initialTouched) = 0;
};

class ITouchEndSubscriber : public virtual ITouchSubscriber {
public:
    virtual void TouchEndCallback(Engine::Vector2 endTouchPosition, Engine::Vector2 moveDelta,
                                  const std::vector<ITouchSubscriber*>& initialTouches,
                                  const std::vector<ITouchSubscriber*>& endTouches) = 0;
};

} // namespace Assets::Common::Scripts::Contracts
