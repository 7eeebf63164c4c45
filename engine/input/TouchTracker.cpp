/*
 * Keeps one slot per pointer between frames. Down, Move and Up only change slots; Emit then
 * reports each slot once and erases those whose last phase has gone out.
 */
#include "engine/input/TouchTracker.h"

#include <algorithm>

namespace Engine {

TouchTracker::Slot* TouchTracker::Find(Key key) {
    // A pointer that was released but not yet reported is a finished one; a new press is new.
    for (Slot& s : slots)
        if (s.key == key && !s.released) return &s;
    return nullptr;
}

// Picks the smallest id no slot holds: with 0 and 2 taken it returns 1. A released slot keeps its
// id until Emit erases it.
int TouchTracker::FreeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = std::any_of(slots.begin(), slots.end(), [id](const Slot& s) { return s.fingerId == id; });
        if (!used) return id;
    }
}

void TouchTracker::Down(Key key, Vector2 position) {
    if (Slot* held = Find(key)) {
        // A missed release: keep the pointer and treat the press as a move.
        held->moved = held->moved || !(held->position == position);
        held->position = position;
        return;
    }
    // Released slots still waiting for Emit count towards the limit.
    if (slots.size() >= MaxPointers) return;
    Slot slot;
    slot.key = key;
    slot.fingerId = FreeFingerId();
    slot.position = position;
    slots.push_back(slot);
}

void TouchTracker::Move(Key key, Vector2 position) {
    Slot* s = Find(key);
    if (!s) return;
    s->moved = s->moved || !(s->position == position);
    s->position = position;
}

void TouchTracker::Up(Key key, Vector2 position) {
    Slot* s = Find(key);
    if (!s) return;
    s->position = position;
    s->released = true;
}

void TouchTracker::CancelAll() {
    for (Slot& s : slots) {
        s.released = true;
        s.canceled = true;
    }
}

void TouchTracker::Emit(Input& input) {
    for (Slot& s : slots) {
        TouchPhase phase;
        // Began comes before the release check, so a pointer already released stays in the list
        // and ends on the next Emit.
        if (!s.beganSent) {
            phase = TouchPhase::Began;
            s.beganSent = true;
        } else if (s.released) {
            phase = s.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            s.ended = true;
        } else {
            phase = s.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        // Moved means moved since the last Emit; movement before the first report is absorbed into
        // Began.
        s.moved = false;
        input.AddTouch({s.fingerId, s.position, phase});
    }
    std::erase_if(slots, [](const Slot& s) { return s.ended; });
}

} // namespace Engine
