#include "app/AvatarFigure.h"

#include <algorithm>
#include <cmath>

namespace App {

namespace {

using Engine::MeshKind;
using Engine::PartTransform;
using Engine::Quaternion;
using Engine::Vector3;

constexpr float Pi = 3.14159265358979f;
// Keys per pose: dense enough that the straight lines between them read as the curves they sample.
// 80 puts a key on each kink of the cheer's curves (at 0.2, 0.625 and 0.8).
constexpr int IdleKeys = 32;
constexpr int CheerKeys = 80;

enum Part { LeftLeg, RightLeg, Body, LeftArm, RightArm, Head, LeftEye, RightEye, PartCount };

// A limb of the unit cylinder (height 2) hanging from `joint`, swung by `swing`.
PartTransform Limb(Vector3 joint, float length, float radius, Quaternion swing) {
    return {joint + swing * Vector3{0, -length * 0.5f, 0}, swing, {radius * 2, length * 0.5f, radius * 2}};
}

std::vector<PartTransform> Figure(bool cheer, float t) {
    float lift = 0, breathe = 0, armUp = 12, armWave = 0, lean = 0;
    if (cheer) {
        float u = std::clamp(t, 0.0f, 1.0f);
        lift = 0.22f * std::sin(Pi * std::min(u * 1.6f, 1.0f));
        float raise = std::min(u * 5.0f, 1.0f) * std::min((1.0f - u) * 5.0f, 1.0f);
        armUp = 12 + 150 * raise;
        armWave = 18 * std::sin(u * 6 * Pi) * raise;
        breathe = 0.04f * raise;
    } else {
        float phase = 2 * Pi * t;
        breathe = 0.025f * std::sin(phase);
        armUp = 12 + 5 * std::sin(phase);
        lean = 2.5f * std::sin(phase);
    }

    std::vector<PartTransform> parts(PartCount);
    const float hip = 0.36f;
    parts[LeftLeg] =
        Limb({-0.1f, hip + lift, 0}, hip, 0.085f, Quaternion::Euler(0, 0, cheer ? -6 * (lift / 0.22f) : 0));
    parts[RightLeg] = Limb({0.1f, hip + lift, 0}, hip, 0.085f, Quaternion::Euler(0, 0, cheer ? 6 * (lift / 0.22f) : 0));

    Quaternion bodyTilt = Quaternion::Euler(0, 0, lean);
    parts[Body] = {{0, 0.56f + lift, 0}, bodyTilt, {0.44f * (1 - breathe * 0.5f), 0.5f * (1 + breathe), 0.36f}};

    const float shoulderY = 0.7f + lift;
    parts[LeftArm] = Limb({-0.2f, shoulderY, 0}, 0.34f, 0.06f, Quaternion::Euler(0, 0, -(armUp + armWave)));
    parts[RightArm] = Limb({0.2f, shoulderY, 0}, 0.34f, 0.06f, Quaternion::Euler(0, 0, armUp - armWave));

    Vector3 head = bodyTilt * Vector3{0, 0.4f, 0} + Vector3{0, 0.56f + lift + breathe * 0.2f, 0};
    parts[Head] = {head, bodyTilt, {0.34f, 0.34f, 0.34f}};
    for (Part eye : {LeftEye, RightEye}) {
        float side = eye == LeftEye ? -1.0f : 1.0f;
        parts[eye] = {
            head + bodyTilt * Vector3{side * 0.07f, 0.03f, -0.145f}, bodyTilt, {0.065f, cheer ? 0.04f : 0.075f, 0.04f}};
    }
    return parts;
}

Engine::Pose Sampled(const char* name, bool cheer, int keys) {
    Engine::Pose pose;
    pose.name = name;
    pose.loop = !cheer;
    for (int k = 0; k <= keys; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(keys);
        pose.keys.push_back({t, Figure(cheer, t)});
    }
    return pose;
}

} // namespace

std::shared_ptr<const Engine::PoseSet> AvatarFigure::Poses() {
    static const std::shared_ptr<const Engine::PoseSet> poses = [] {
        auto set = std::make_shared<Engine::PoseSet>();
        set->parts = {{MeshKind::Cylinder, 0}, {MeshKind::Cylinder, 0}, {MeshKind::Sphere, 0}, {MeshKind::Cylinder, 0},
                      {MeshKind::Cylinder, 0}, {MeshKind::Sphere, 1},   {MeshKind::Sphere, 2}, {MeshKind::Sphere, 2}};
        set->poses.push_back(Sampled(IdlePose, false, IdleKeys));
        set->poses.push_back(Sampled(CheerPose, true, CheerKeys));
        return set;
    }();
    return poses;
}

} // namespace App
