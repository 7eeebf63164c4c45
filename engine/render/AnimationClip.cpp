/*
 * Evaluates keyframed curves and writes their values to an object's components. A clip is a list
 * of bindings from a property to a curve: Curve adds one after parsing its name, Find collects the
 * components of one object, and Sample evaluates each binding and writes it to the matching
 * component. Unbound uses the same Takes test as Sample, so it reports exactly what Sample would
 * skip.
 */
#include "engine/render/AnimationClip.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace Engine {

namespace {

// Serves both parsing and printing. A new property needs a row here and its cases in Takes, Axis
// and Sample.
constexpr std::array<std::pair<AnimatedProperty, std::string_view>, 10> PropertyNames{{
    {AnimatedProperty::LocalPositionX, "Transform.localPosition.x"},
    {AnimatedProperty::LocalPositionY, "Transform.localPosition.y"},
    {AnimatedProperty::LocalPositionZ, "Transform.localPosition.z"},
    {AnimatedProperty::LocalScaleX, "Transform.localScale.x"},
    {AnimatedProperty::LocalScaleY, "Transform.localScale.y"},
    {AnimatedProperty::LocalScaleZ, "Transform.localScale.z"},
    {AnimatedProperty::AnchoredPositionX, "RectTransform.anchoredPosition.x"},
    {AnimatedProperty::AnchoredPositionY, "RectTransform.anchoredPosition.y"},
    {AnimatedProperty::GraphicAlpha, "Graphic.alpha"},
    {AnimatedProperty::CanvasGroupAlpha, "CanvasGroup.alpha"},
}};

// The default covers the position and scale properties, so a property of any other component needs
// its own case.
bool Takes(const AnimationClip::Targets& t, AnimatedProperty p) {
    switch (p) {
    case AnimatedProperty::AnchoredPositionX:
    case AnimatedProperty::AnchoredPositionY: return t.rect != nullptr;
    case AnimatedProperty::GraphicAlpha: return t.graphic != nullptr;
    case AnimatedProperty::CanvasGroupAlpha: return t.group != nullptr;
    default: return t.transform != nullptr;
    }
}

// Which axis of its vector a per-axis property animates: 0 for x, 1 for y, 2 for z.
int Axis(AnimatedProperty p) {
    switch (p) {
    case AnimatedProperty::LocalPositionY:
    case AnimatedProperty::LocalScaleY:
    case AnimatedProperty::AnchoredPositionY: return 1;
    case AnimatedProperty::LocalPositionZ:
    case AnimatedProperty::LocalScaleZ: return 2;
    default: return 0;
    }
}

// Replaces one axis and keeps the other two.
Vector3 WithAxis(Vector3 v, AnimatedProperty p, float value) {
    (Axis(p) == 0 ? v.x : Axis(p) == 1 ? v.y : v.z) = value;
    return v;
}

Vector2 WithAxis(Vector2 v, AnimatedProperty p, float value) {
    (Axis(p) == 0 ? v.x : v.y) = value;
    return v;
}

} // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> value) : keys(std::move(value)) {
    if (keys.empty()) throw std::invalid_argument("An animation curve needs at least one key");
    // The negated comparison also rejects equal times and NaN; equal times would make a zero span
    // in Evaluate.
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (!(keys[i].time > keys[i - 1].time))
            throw std::invalid_argument("Animation curve keys must be in increasing time (key " + std::to_string(i) +
                                        ")");
}

// With a single key, the end checks in Evaluate return the value for any ordinary time.
AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({{0, value, 0, 0}}); }

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // From (0, 0) to (2, 10) the slope is 5 at both keys. The guard avoids a division by zero; the
    // constructor then throws for times that do not increase.
    float slope = t1 > t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

float AnimationCurve::Evaluate(float time) const {
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The end checks above leave time strictly between the first and last key, so the key found
    // has a neighbour before it and is never the end iterator.
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float span = b.time - a.time;
    const float s = (time - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    // Tangents are slopes per second while s runs from 0 to 1, hence the factor span. Easing from
    // 0 to 10 over one second gives 0.15625 * 10 = 1.5625 at s = 0.25.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * a.outTangent + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * span * b.inTangent;
}

AnimatedProperty ParseAnimatedProperty(std::string_view name) {
    for (const auto& [property, text] : PropertyNames)
        if (text == name) return property;
    throw std::invalid_argument("No animatable property '" + std::string(name) + "'");
}

std::string_view AnimatedPropertyName(AnimatedProperty property) {
    for (const auto& [p, text] : PropertyNames)
        if (p == property) return text;
    return "?";
}

AnimationClip& AnimationClip::Curve(std::string_view property, AnimationCurve curve) {
    // Must read the curve before it is moved from below. One curve with several keys makes the
    // clip non-constant for good, even if their values are equal.
    constant = constant && curve.Keys().size() == 1;
    bindings.push_back({ParseAnimatedProperty(property), std::move(curve)});
    return *this;
}

AnimationClip::Targets AnimationClip::Find(GameObject& object) {
    return {&object.GetTransform(), object.GetComponent<RectTransform>(), object.GetComponent<Graphic>(),
            object.GetComponent<CanvasGroup>()};
}

// The result points into bindings, so adding another curve can invalidate it.
const AnimationClip::Binding* AnimationClip::Unbound(const Targets& targets) const {
    for (const Binding& b : bindings)
        if (!Takes(targets, b.property)) return &b;
    return nullptr;
}

void AnimationClip::Sample(const Targets& t, float time) const {
    for (const Binding& b : bindings) {
        if (!Takes(t, b.property)) continue;
        const float v = b.curve.Evaluate(time);
        switch (b.property) {
        case AnimatedProperty::LocalPositionX:
        case AnimatedProperty::LocalPositionY:
        case AnimatedProperty::LocalPositionZ:
            // Starts from the current position, so separate x and y curves combine and axes
            // without a curve keep their value.
            t.transform->SetLocalPosition(WithAxis(t.transform->LocalPosition(), b.property, v));
            break;
        case AnimatedProperty::LocalScaleX:
        case AnimatedProperty::LocalScaleY:
        case AnimatedProperty::LocalScaleZ:
            t.transform->SetLocalScale(WithAxis(t.transform->LocalScale(), b.property, v));
            break;
        case AnimatedProperty::AnchoredPositionX:
        case AnimatedProperty::AnchoredPositionY:
            t.rect->SetAnchoredPosition(WithAxis(t.rect->AnchoredPosition(), b.property, v));
            break;
        // Tangents can push a curve beyond its key values, so alpha is clamped to 0..1.
        case AnimatedProperty::GraphicAlpha: t.graphic->SetAlpha(std::clamp(v, 0.0f, 1.0f)); break;
        case AnimatedProperty::CanvasGroupAlpha: t.group->alpha = std::clamp(v, 0.0f, 1.0f); break;
        }
    }
}

} // namespace Engine
