/*
 * Computes the avatar's parts from a state name and a time, with no stored state, so equal inputs
 * give equal poses. The name picks a one-shot cheer or a looping idle, which first becomes a few
 * numbers such as lift, lean and arm angle; the parts are then placed from those.
 */
#include "engine/backend/sdl/AvatarPose.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr float Pi = 3.14159265358979f;

// A limb of the unit cylinder (height 2) hanging from `joint`, swung by `angles` (degrees).
AvatarPose::PartPose Limb(Vector3 joint, float length, float radius, Quaternion swing, int material) {
    AvatarPose::PartPose p;
    p.mesh = MeshKind::Cylinder;
    p.rotation = swing;
    // The cylinder's centre lies half a length below the joint, and turning that offset by the
    // swing keeps the upper end fixed at the joint.
    p.position = joint + swing * Vector3{0, -length * 0.5f, 0};
    p.scale = {radius * 2, length * 0.5f, radius * 2};
    p.material = material;
    return p;
}

} // namespace

bool AvatarPose::IsCheer(std::string_view stateName) {
    return stateName.find("Hooray") != std::string_view::npos || stateName.find("Cheer") != std::string_view::npos;
}

std::array<AvatarPose::PartPose, AvatarPose::PartCount> AvatarPose::Evaluate(std::string_view stateName,
                                                                             float normalizedTime) {
    // An infinite or NaN time would spread into every position, so it counts as the start of the
    // state.
    float t = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    bool cheer = IsCheer(stateName);
    float lift = 0, breathe = 0, armUp = 12, armWave = 0, lean = 0;
    if (cheer) {
        float u = std::clamp(t, 0.0f, 1.0f);
        // The jump is half a sine wave: it peaks at 0.22 when u is 0.3125 and is back on the
        // ground from u = 0.625.
        lift = 0.22f * std::sin(Pi * std::min(u * 1.6f, 1.0f));
        // Rises over the first fifth and falls over the last, so u = 0.1 and u = 0.9 both give
        // 0.5. The arms therefore start and end the cheer at 12 degrees.
        float raise = std::min(u * 5.0f, 1.0f) * std::min((1.0f - u) * 5.0f, 1.0f);
        armUp = 12 + 150 * raise;
        armWave = 18 * std::sin(u * 6 * Pi) * raise;
        breathe = 0.04f * raise;
    } else {
        // Only the fraction of the time counts, so 2.25 and 0.25 give the same idle pose and the
        // loop has no jump.
        float phase = 2 * Pi * (t - std::floor(t));
        breathe = 0.025f * std::sin(phase);
        armUp = 12 + 5 * std::sin(phase);
        lean = 2.5f * std::sin(phase);
    }

    std::array<PartPose, PartCount> parts{};
    const float hip = 0.36f;
    parts[static_cast<std::size_t>(Part::LeftLeg)] =
        Limb({-0.1f, hip + lift, 0}, hip, 0.085f, Quaternion::Euler(0, 0, cheer ? -6 * (lift / 0.22f) : 0), 0);
    parts[static_cast<std::size_t>(Part::RightLeg)] =
        Limb({0.1f, hip + lift, 0}, hip, 0.085f, Quaternion::Euler(0, 0, cheer ? 6 * (lift / 0.22f) : 0), 0);

    Quaternion bodyTilt = Quaternion::Euler(0, 0, lean);
    PartPose& body = parts[static_cast<std::size_t>(Part::Body)];
    body.mesh = MeshKind::Sphere;
    body.position = {0, 0.56f + lift, 0};
    body.rotation = bodyTilt;
    body.scale = {0.44f * (1 - breathe * 0.5f), 0.5f * (1 + breathe), 0.36f};

    const float shoulderY = 0.7f + lift;
    // armUp spreads the arms in opposite directions, while armWave turns both the same way, so
    // they sway together.
    parts[static_cast<std::size_t>(Part::LeftArm)] =
        Limb({-0.2f, shoulderY, 0}, 0.34f, 0.06f, Quaternion::Euler(0, 0, -(armUp + armWave)), 0);
    parts[static_cast<std::size_t>(Part::RightArm)] =
        Limb({0.2f, shoulderY, 0}, 0.34f, 0.06f, Quaternion::Euler(0, 0, armUp - armWave), 0);

    PartPose& head = parts[static_cast<std::size_t>(Part::Head)];
    head.mesh = MeshKind::Sphere;
    // The neck offset is tilted with the body, so the head stays on top as the body leans.
    head.position = bodyTilt * Vector3{0, 0.4f, 0} + Vector3{0, 0.56f + lift + breathe * 0.2f, 0};
    head.rotation = bodyTilt;
    head.scale = {0.34f, 0.34f, 0.34f};
    head.material = 1;

    for (Part eye : {Part::LeftEye, Part::RightEye}) {
        PartPose& e = parts[static_cast<std::size_t>(eye)];
        float side = eye == Part::LeftEye ? -1.0f : 1.0f;
        e.mesh = MeshKind::Sphere;
        e.position = head.position + bodyTilt * Vector3{side * 0.07f, 0.03f, -0.145f};
        e.rotation = bodyTilt;
        e.scale = {0.065f, cheer ? 0.04f : 0.075f, 0.04f};
        e.material = 2;
    }
    return parts;
}

} // namespace Engine
