#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class CanvasGroup;
class GameObject;
class Graphic;
class RectTransform;
class Transform;

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;  // slope arriving at the key, value per second
    float outTangent = 0; // slope leaving it
};

// A value over time: cubic Hermite segments between keys, so zero tangents ease in and out and a
// tangent equal to the segment's slope makes it straight. Before the first key the curve holds the
// first value, after the last key the last one.
class AnimationCurve {
public:
    // Keys in strictly increasing time; throws std::invalid_argument for none or for keys out of order.
    explicit AnimationCurve(std::vector<Keyframe> keys);
    static AnimationCurve Constant(float value);
    static AnimationCurve Linear(float startTime, float startValue, float endTime, float endValue);
    static AnimationCurve EaseInOut(float startTime, float startValue, float endTime, float endValue);

    float Evaluate(float time) const;
    const std::vector<Keyframe>& Keys() const { return keys; }

private:
    std::vector<Keyframe> keys;
};

// What a curve sets, named "Component.property": "Transform.localPosition.x" (.y, .z),
// "Transform.localScale.x" (.y, .z), "RectTransform.anchoredPosition.x" (.y), "Graphic.alpha" (the
// object's first graphic) and "CanvasGroup.alpha".
enum class AnimatedProperty {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    AnchoredPositionX,
    AnchoredPositionY,
    GraphicAlpha,
    CanvasGroupAlpha,
};

// Throws std::invalid_argument naming the property when it is not one of the names above.
AnimatedProperty ParseAnimatedProperty(std::string_view name);
std::string_view AnimatedPropertyName(AnimatedProperty property);

// The motion of an animator state: curves on properties of the animator's own object, sampled
// at the state's time.
class AnimationClip {
public:
    struct Binding {
        AnimatedProperty property;
        AnimationCurve curve;
    };

    // Adds a curve; the property name is checked here, so a misspelt scene fails when it is built.
    AnimationClip& Curve(std::string_view property, AnimationCurve curve);
    const std::vector<Binding>& Bindings() const { return bindings; }
    bool Empty() const { return bindings.empty(); }
    // Every curve holds one value: sampling it again writes nothing new.
    bool Constant() const { return constant; }

    // Where a clip's values go on one object; a pointer is null when the object lacks that part.
    struct Targets {
        Transform* transform = nullptr;
        RectTransform* rect = nullptr;
        Graphic* graphic = nullptr;
        CanvasGroup* group = nullptr;
    };
    static Targets Find(GameObject& object);
    // The first property of this clip that `targets` cannot take, or null when all can.
    const Binding* Unbound(const Targets& targets) const;
    // Writes each curve's value at `time`; curves whose part is missing are skipped.
    void Sample(const Targets& targets, float time) const;

private:
    std::vector<Binding> bindings;
    bool constant = true;
};

} // namespace Engine
