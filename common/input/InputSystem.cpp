/*
 * Each tick sorts the touches by phase, runs one hit test, and serves began, moved and ended
 * touches in that order from the same hit list. A began touch stores, under its finger id, the
 * items it reached and its position. Moves pass the stored items on, and an ended touch reports
 * its offset from the stored position before both records are erased. These records last across
 * frames, while the phase and item buffers are refilled.
 */
#include "common/input/InputSystem.h"

#include "common/input/UiHelper.h"
#include "engine/input/Input.h"

#include <algorithm>

namespace Assets::Common::Scripts::Systems {

using Contracts::ITouchSubscriber;

namespace {

// Entries of `list` that are this very object; counted before the item's callbacks, so a callback
// that adds or removes subscribers does not change how often this item is served.
template <class T>
std::size_t Snapshot(const std::vector<T*>& list, const ITouchSubscriber* item, T*& entry) {
    // For the list [a, b, a] and item a the count is 2. Without a match entry keeps the caller's
    // null, and the count of 0 keeps the caller from using it.
    std::size_t count = 0;
    // Converting to the shared virtual base gives one address per object, so entries of different
    // callback types can be compared with the item.
    for (T* candidate : list)
        if (static_cast<const ITouchSubscriber*>(candidate) == item) {
            entry = candidate;
            ++count;
        }
    return count;
}

} // namespace

InputSystem::InputSystem() : interval(0.0f) {}

void InputSystem::HandleTouches() {
    const std::vector<Engine::Touch>& touches = Engine::Input::Current().Touches();
    if (touches.empty()) return;
    began.clear();
    moved.clear();
    ended.clear();
    // A touch in another phase goes into no list and causes no callback.
    for (const Engine::Touch& t : touches) {
        if (t.phase == Engine::TouchPhase::Began) began.push_back(t);
        else if (t.phase == Engine::TouchPhase::Ended) ended.push_back(t);
        else if (t.phase == Engine::TouchPhase::Moved) moved.push_back(t);
    }
    Helpers::UiHelper::GetCurrentlyHoverdObjects<ITouchSubscriber>(touchedItems);
    ProcessBeganTouches(began, touchedItems);
    ProcessMovedTouches(moved, touchedItems);
    ProcessedEndTouches(ended, touchedItems);
}

void InputSystem::ProcessBeganTouches(const std::vector<Engine::Touch>& beganTouches, const Items& items) {
    // With no subscriber for began touches, no start is recorded for these fingers either.
    if (beganTouches.empty() || OnBeginTouchSubscribers.empty()) return;
    for (const Engine::Touch& touch : beganTouches) {
        initial.clear();
        for (ITouchSubscriber* item : items) {
            Contracts::ITouchBeginSubscriber* entry = nullptr;
            std::size_t calls = Snapshot(OnBeginTouchSubscribers, item, entry);
            // Recorded whether or not the item subscribes. With items [A, B, C] and B blocking,
            // the record is [A, B].
            initial.push_back(item);
            for (std::size_t i = 0; i < calls; ++i) entry->TouchBeganCallback(touch.position);
            // Asked after the callbacks, so an item that changes its blocking while being served
            // does so for this very touch.
            if (item->BlockInput()) break;
        }
        // Replaces whatever was still stored under this finger id.
        initialyTouchedObjects[touch.fingerId].assign(initial.begin(), initial.end());
        initialPositions[touch.fingerId] = touch.position;
    }
}

void InputSystem::ProcessMovedTouches(const std::vector<Engine::Touch>& movedTouches, const Items& items) {
    if (movedTouches.empty() || OnMoveSubscribers.empty()) return;
    const int finger = movedTouches.front().fingerId;
    // BlockInput is not asked here, so a move also reaches subscribers behind a blocking item.
    for (ITouchSubscriber* item : items) {
        Contracts::ITouchMoveSubscriber* entry = nullptr;
        std::size_t calls = Snapshot(OnMoveSubscribers, item, entry);
        for (std::size_t i = 0; i < calls; ++i) {
            auto record = initialyTouchedObjects.find(finger);
            if (record == initialyTouchedObjects.end()) continue;
            entry->TouchMoveCallback(movedTouches, record->second);
        }
    }
}

void InputSystem::ProcessedEndTouches(const std::vector<Engine::Touch>& endedTouches, const Items& items) {
    if (endedTouches.empty() || OnEndTouchSubscribers.empty()) return;
    for (const Engine::Touch& touch : endedTouches) {
        auto record = initialyTouchedObjects.find(touch.fingerId);
        auto start = initialPositions.find(touch.fingerId);
        // A finger that went down while nobody listened has no start to report: it is skipped.
        if (record != initialyTouchedObjects.end() && start != initialPositions.end()) {
            // Walks the items hit in this frame, not those of the start; callbacks get both lists
            // and can compare them.
            for (ITouchSubscriber* item : items) {
                Contracts::ITouchEndSubscriber* entry = nullptr;
                std::size_t calls = Snapshot(OnEndTouchSubscribers, item, entry);
                // The delta is end minus start: down at (10, 20) and up at (40, 25) gives (30, 5).
                for (std::size_t i = 0; i < calls; ++i)
                    entry->TouchEndCallback(touch.position, touch.position - start->second, record->second, items);
                if (item->BlockInput()) break;
            }
        }
        // Erased only after the callbacks, which receive the stored items by reference.
        initialyTouchedObjects.erase(touch.fingerId);
        initialPositions.erase(touch.fingerId);
    }
}

} // namespace Assets::Common::Scripts::Systems
