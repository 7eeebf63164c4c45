/*
 * Animates a dial through one chain of coroutine steps: from zero to a random point, from there to
 * the requested value, then a clean-up step. Both moves feed Show, which turns the arrow and
 * rewrites the label together. The builder is kept in activeCoroutine while the chain runs, so the
 * next SetValue or the component's destruction can stop it.
 */
#include "common/ui/RoundIndicator.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "engine/core/ObjectMap.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <cmath>
#include <random>

namespace Assets::Common::Scripts::Components {

namespace Steps = Coroutines::CommonCoroutineBuilderExtensions;

namespace {

constexpr float Degrees = 57.29577951308232f;

// Angles about x and y of a rotation made as Quaternion::Euler builds it (z, then x, then y).
Engine::Vector3 EulerAngles(Engine::Quaternion q) {
    const float m02 = 2 * (q.x * q.z + q.w * q.y);
    const float m12 = 2 * (q.y * q.z - q.w * q.x);
    const float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    const float m10 = 2 * (q.x * q.y + q.w * q.z);
    const float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    // The clamp keeps a rounding overshoot such as 1.0000001 from turning asin into NaN.
    return {std::asin(std::clamp(-m12, -1.0f, 1.0f)) * Degrees, std::atan2(m02, m22) * Degrees,
            std::atan2(m10, m11) * Degrees};
}

float RandomUnit() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine);
}

} // namespace

std::string RoundIndicator::TextOf(float value) {
    // Cuts off rather than rounds: 0.756 becomes 75.6 and reads 75%.
    return std::to_string(static_cast<long long>(std::trunc(value * 100.0f))) + "%";
}

void RoundIndicator::Show(float value) {
    if (arrow) {
        Engine::Transform& transform = arrow->GetTransform();
        // Reads x and y back so that only z changes; a value of 0.25 gives 45 degrees.
        const Engine::Vector3 euler = EulerAngles(transform.LocalRotation());
        transform.SetLocalRotation(Engine::Quaternion::Euler(euler.x, euler.y, AngleOf(value)));
    }
    if (percenText) percenText->SetText(TextOf(value));
}

Engine::RoutineHandle RoundIndicator::SetValue(float value) {
    // Two chains running at once would both write the arrow and the label.
    if (activeCoroutine) activeCoroutine->Stop();
    const float swing = RandomUnit();
    auto builder = Systems::DiContainer::Resolve<Coroutines::CoroutineFactory>().Create();
    auto show = [this](float v) { Show(v); };
    Steps::ChangeValue(*builder, 0.0f, swing, show, SwingDuration);
    Steps::ChangeValue(*builder, swing, value, show, SettleDuration);
    Steps::AddAction(*builder, [this] { activeCoroutine = nullptr; });
    // Stored before Run, so the chain's last step can only clear the pointer after it was set.
    activeCoroutine = builder;
    builder->Run();
    return builder->GetCoroutine();
}

void RoundIndicator::RemapReferences(const Engine::ObjectMap& map) {
    map.Remap(arrow);
    map.Remap(percenText);
}

// The chain runs on the factory's host and calls into this component.
void RoundIndicator::OnDestroy() {
    if (activeCoroutine) activeCoroutine->Stop();
}

} // namespace Assets::Common::Scripts::Components
