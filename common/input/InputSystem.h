#pragma once

#include "common/core/ITickSystemListener.h"
#include "common/input/ITouchSubscriber.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace Assets::Common::Scripts::Systems {

// Hands each frame's touches to the registered subscribers that lie under the first finger, front
// to back, until a blocking item. Subscribers add and remove themselves in the public lists; the
// same object may stand in a list more than once and is then called once per entry.
class InputSystem : public ITickSystemListener {
public:
    InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    std::vector<Contracts::ITouchBeginSubscriber*> OnBeginTouchSubscribers;
    std::vector<Contracts::ITouchEndSubscriber*> OnEndTouchSubscribers;
    std::vector<Contracts::ITouchMoveSubscriber*> OnMoveSubscribers;

    std::optional<float> Interval() const override { return interval; }
    void TickWithInterval() override { HandleTouches(); }

    // What each recorded finger hit when it went down, and where.
    const std::unordered_map<int, std::vector<Contracts::ITouchSubscriber*>>& InitialyTouchedObjects() const {
        return initialyTouchedObjects;
    }
    const std::unordered_map<int, Engine::Vector2>& InitialPositions() const { return initialPositions; }

private:
    using Items = std::vector<Contracts::ITouchSubscriber*>;

    // A subscriber's error is not caught: it ends the frame's dispatch and leaves the tick.
    void HandleTouches();
    void ProcessBeganTouches(const std::vector<Engine::Touch>& beganTouches, const Items& touchedItems);
    void ProcessMovedTouches(const std::vector<Engine::Touch>& movedTouches, const Items& touchedItems);
    void ProcessedEndTouches(const std::vector<Engine::Touch>& endedTouches, const Items& touchedItems);

    std::unordered_map<int, Items> initialyTouchedObjects;
    std::unordered_map<int, Engine::Vector2> initialPositions;
    std::optional<float> interval;

    // Reused every frame so a dispatch allocates nothing once warmed up.
    std::vector<Engine::Touch> began, moved, ended;
    Items touchedItems;
    Items initial;
};

} // namespace Assets::Common::Scripts::Systems
