#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position; // screen pixels, origin bottom-left
    TouchPhase phase = TouchPhase::Began;
};

// This frame's input, filled by the platform in step 1 of the frame.
class Input {
public:
    static constexpr int BackKeyCode = 27;

    // The input of the current runtime's frame.
    static const Input& Current();

    const std::vector<Touch>& Touches() const { return touches; }
    int TouchCount() const { return static_cast<int>(touches.size()); }
    const Touch& GetTouch(int index) const { return touches.at(static_cast<std::size_t>(index)); }
    bool GetKeyDown(int keyCode) const { return keyCode == BackKeyCode && backKeyDown; }

    // Platform side.
    void BeginFrame() {
        touches.clear();
        backKeyDown = false;
    }
    void AddTouch(const Touch& touch) { touches.push_back(touch); }
    void PressBackKey() { backKeyDown = true; }

private:
    std::vector<Touch> touches;
    bool backKeyDown = false;
};

} // namespace Engine
