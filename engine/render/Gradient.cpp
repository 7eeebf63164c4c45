/*
 * Blends colour and alpha from two separate key lists, so their keys need not share times or
 * counts. SetKeys sorts both lists, and Evaluate relies on that order when Sample looks for the
 * two keys around a position.
 */
#include "engine/render/Gradient.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

template <class Key, class Value, class Get>
Value Sample(const std::vector<Key>& keys, float t, Value fallback, Get get) {
    if (keys.empty()) return fallback;
    // These two end tests also answer a list with a single key.
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& hi = keys[i];
        if (t > hi.time) continue;
        const Key& lo = keys[i - 1];
        float span = hi.time - lo.time;
        float f = span > 0 ? (t - lo.time) / span : 1.0f;
        // Alpha 1 at 0.2 and 0 at 0.6, sampled at 0.3, gives f = 0.25 and the value 0.75.
        return Value(get(lo) + (get(hi) - get(lo)) * f);
    }
    return get(keys.back());
}

// Gives Sample the arithmetic it needs on colours while leaving alpha to its own keys.
struct Rgb {
    float r, g, b;
    friend Rgb operator+(Rgb x, Rgb y) { return {x.r + y.r, x.g + y.g, x.b + y.b}; }
    friend Rgb operator-(Rgb x, Rgb y) { return {x.r - y.r, x.g - y.g, x.b - y.b}; }
    friend Rgb operator*(Rgb x, float s) { return {x.r * s, x.g * s, x.b * s}; }
};

} // namespace

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
    SetKeys(std::move(colors), std::move(alphas));
}

void Gradient::SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
    // Stable, so keys at one time keep their given order and form a hard step: the blend before it
    // heads for the first, the blend after it starts from the last.
    std::stable_sort(colors.begin(), colors.end(), [](auto& x, auto& y) { return x.time < y.time; });
    std::stable_sort(alphas.begin(), alphas.end(), [](auto& x, auto& y) { return x.time < y.time; });
    colorKeys = std::move(colors);
    alphaKeys = std::move(alphas);
}

Color Gradient::Evaluate(float time) const {
    // NaN would pass through clamp and spoil the blend.
    float t = std::isnan(time) ? 0.0f : std::clamp(time, 0.0f, 1.0f);
    Rgb rgb = Sample(colorKeys, t, Rgb{1, 1, 1}, [](const GradientColorKey& k) {
        return Rgb{k.color.r, k.color.g, k.color.b};
    });
    float alpha = Sample(alphaKeys, t, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return {rgb.r, rgb.g, rgb.b, alpha};
}

} // namespace Engine
