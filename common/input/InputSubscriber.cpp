/*
 * Finds the shared input system at start and, on destruction, takes the object off the touch
 * lists. Subclasses add their own entries, after this OnStart has run.
 */
#include "common/input/InputSubscriber.h"

#include "common/core/DiContainer.h"
#include "common/input/InputSystem.h"

#include <algorithm>

namespace Assets::Common::Scripts::Components {

namespace {
template <class T>
void RemoveOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    // An item that was never added is no error; erasing keeps the order of the others.
    if (it != list.end()) list.erase(it);
}
} // namespace

void InputSubscriber::OnStart() { inputSystem = &Systems::DiContainer::Resolve<Systems::InputSystem>(); }

void InputSubscriber::OnDestroy() {
    // Still null when OnStart never ran, and then there is no list to leave.
    if (!inputSystem) return;
    if (auto* s = dynamic_cast<Contracts::ITouchBeginSubscriber*>(this))
        RemoveOne(inputSystem->OnBeginTouchSubscribers, s);
    if (auto* s = dynamic_cast<Contracts::ITouchMoveSubscriber*>(this)) RemoveOne(inputSystem->OnMoveSubscribers, s);
    if (auto* s = dynamic_cast<Contracts::ITouchEndSubscriber*>(this)) RemoveOne(inputSystem->OnEndTouchSubscribers, s);
}

} // namespace Assets::Common::Scripts::Components
