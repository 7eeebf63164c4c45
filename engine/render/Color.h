/*
 * Holds a colour as four floats and blends two of them channel by channel, alpha included. No
 * channel is ever clamped here: Lerp limits only t before it hands over to LerpUnclamped.
 */
#pragma once

#include <algorithm>

namespace Engine {

// Linear RGBA, each channel nominally in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }

    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    // Unclamped in t, like the value animations that feed it.
    static Color LerpUnclamped(Color x, Color y, float t) {
        // A t past 1 overshoots: red from 0.2 to 0.6 at 1.5 gives 0.8.
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, std::clamp(t, 0.0f, 1.0f)); }

    friend bool operator==(Color, Color) = default;
};

} // namespace Engine
