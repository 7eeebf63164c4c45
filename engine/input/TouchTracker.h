#pragma once

#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <cstdint>
#include <vector>

namespace Engine {

// Turns device pointer events (fingers of any touch device, the mouse) into one engine touch per
// pointer per frame, with small finger ids. A press and release between two frames still shows
// as Began in one frame and Ended in the next, so a quick tap is never lost.
class TouchTracker {
public:
    // A pointer as the device names it: touch device and finger, or the mouse.
    struct Key {
        std::int64_t device = 0;
        std::int64_t finger = 0;
        friend bool operator==(Key, Key) = default;
    };
    static constexpr Key MouseKey{-1, -1};
    static constexpr std::size_t MaxPointers = 16;

    TouchTracker() { slots.reserve(MaxPointers); }

    // Positions in screen pixels (origin bottom-left). Pointers beyond MaxPointers are dropped.
    void Down(Key key, Vector2 position);
    void Move(Key key, Vector2 position);
    void Up(Key key, Vector2 position);
    // Every pointer ends as Canceled (focus lost, device gone).
    void CancelAll();

    // This frame's touches, in the order the pointers went down.
    void Emit(Input& input);
    bool Empty() const { return slots.empty(); }

private:
    struct Slot {
        Key key;
        int fingerId = 0;
        Vector2 position;
        bool beganSent = false;
        bool moved = false;
        bool released = false;
        bool canceled = false;
        bool ended = false; // its last touch went out this frame
    };

    Slot* Find(Key key);
    int FreeFingerId() const;

    std::vector<Slot> slots;
};

} // namespace Engine
