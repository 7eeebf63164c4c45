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
// Keys per pose: dense enough that the straight lines between them read as the curves they sample
// (a key every 31 ms of the idle loop, so the blink gets three; one per 12.5 ms of the cheer).
constexpr int IdleKeys = 64;
constexpr int CheerKeys = 96;
// Laid out at about 1.2 units, then scaled as a whole.
constexpr float Size = 1.35f;

enum Part {
    LeftLeg,
    RightLeg,
    Body,
    LeftArm,
    RightArm,
    Head,
    LeftEye,
    RightEye,
    LeftShine,
    RightShine,
    Mouth,
    LeftCheek,
    RightCheek,
    Hair,
    Tuft,
    LeftHand,
    RightHand,
    LeftShoe,
    RightShoe,
    PartCount
};
enum Material { Shirt, Skin, Eyes, Shine, Cheeks, Lips, HairColour, Trousers, Shoes };

float Smooth(float from, float to, float x) {
    float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// 0 outside [from, to], rising to 1 in the middle and back.
float Bump(float from, float to, float x) {
    if (x <= from || x >= to) return 0;
    return std::sin(Pi * (x - from) / (to - from));
}

// A limb of the unit cylinder (height 2) hanging from `joint`, swung by `swing`.
PartTransform Limb(Vector3 joint, float length, float radius, Quaternion swing) {
    return {joint + swing * Vector3{0, -length * 0.5f, 0}, swing, {radius * 2, length * 0.5f, radius * 2}};
}

// What a pose sets; the rest of the figure follows from it.
struct Stance {
    float lift = 0;      // feet off the ground
    float stretch = 1;   // height over rest height; the width keeps the volume
    float lean = 0;      // degrees, sideways
    float armUp = 12;    // degrees from hanging down
    float armWave = 0;   // degrees, the arms swinging apart and together
    float legSpread = 0; // degrees
    float eyesOpen = 1;
    float mouthOpen = 0;
    float breathe = 0;
};

std::vector<PartTransform> Figure(const Stance& s) {
    std::vector<PartTransform> parts(PartCount);
    const float hip = 0.30f;
    parts[LeftLeg] = Limb({-0.09f, hip, 0}, 0.26f, 0.075f, Quaternion::Euler(0, 0, -s.legSpread));
    parts[RightLeg] = Limb({0.09f, hip, 0}, 0.26f, 0.075f, Quaternion::Euler(0, 0, s.legSpread));
    for (Part shoe : {LeftShoe, RightShoe}) {
        const PartTransform& leg = parts[shoe == LeftShoe ? LeftLeg : RightLeg];
        Vector3 foot = leg.position + leg.rotation * Vector3{0, -leg.scale.y, 0};
        parts[shoe] = {Vector3{foot.x, 0.045f, 0.03f}, leg.rotation, {0.14f, 0.09f, 0.19f}};
    }

    const Quaternion tilt = Quaternion::Euler(0, 0, s.lean);
    const Vector3 waist{0, 0.27f, 0};
    parts[Body] = {
        waist + tilt * Vector3{0, 0.22f, 0}, tilt, {0.42f * (1 - s.breathe * 0.5f), 0.44f * (1 + s.breathe), 0.34f}};

    const Vector3 shoulder = waist + tilt * Vector3{0, 0.41f, 0};
    const float armLength = 0.32f;
    parts[LeftArm] = Limb(shoulder + tilt * Vector3{-0.19f, 0, 0}, armLength, 0.055f,
                          tilt * Quaternion::Euler(0, 0, -(s.armUp + s.armWave)));
    parts[RightArm] = Limb(shoulder + tilt * Vector3{0.19f, 0, 0}, armLength, 0.055f,
                           tilt * Quaternion::Euler(0, 0, s.armUp - s.armWave));
    for (Part hand : {LeftHand, RightHand}) {
        const PartTransform& arm = parts[hand == LeftHand ? LeftArm : RightArm];
        parts[hand] = {
            arm.position + arm.rotation * Vector3{0, -arm.scale.y - 0.02f, 0}, arm.rotation, {0.12f, 0.12f, 0.12f}};
    }

    const Vector3 head = waist + tilt * Vector3{0, 0.62f + s.breathe * 0.3f, 0};
    const float r = 0.23f;
    parts[Head] = {head, tilt, {r * 2, r * 2, r * 2}};
    // On the face, which looks along +z: a point of the head's surface seen from its centre.
    auto onFace = [&](float x, float y, float out) {
        float z = std::sqrt(std::max(0.0f, r * r - x * x - y * y)) + out;
        return head + tilt * Vector3{x, y, z};
    };
    for (Part eye : {LeftEye, RightEye}) {
        float side = eye == LeftEye ? -1.0f : 1.0f;
        parts[eye] = {onFace(side * 0.085f, 0.02f, -0.012f), tilt, {0.075f, 0.10f * s.eyesOpen, 0.05f}};
        // The shine sits up and to one side of each eye, and closes with it.
        parts[eye == LeftEye ? LeftShine : RightShine] = {
            onFace(side * 0.085f + 0.016f, 0.02f + 0.022f * s.eyesOpen, 0.008f), tilt,
            Vector3{0.028f, 0.028f * std::min(1.0f, s.eyesOpen * 1.5f), 0.02f}};
    }
    for (Part cheek : {LeftCheek, RightCheek}) {
        float side = cheek == LeftCheek ? -1.0f : 1.0f;
        parts[cheek] = {onFace(side * 0.135f, -0.05f, -0.012f), tilt, {0.075f, 0.04f, 0.03f}};
    }
    parts[Mouth] = {onFace(0, -0.085f - s.mouthOpen * 0.01f, -0.01f),
                    tilt,
                    {0.09f - s.mouthOpen * 0.02f, 0.03f + s.mouthOpen * 0.05f, 0.035f}};
    parts[Hair] = {head + tilt * Vector3{0, 0.125f, -0.035f}, tilt, {0.49f, 0.31f, 0.48f}};
    parts[Tuft] = {
        head + tilt * Vector3{0.03f, 0.27f, -0.02f}, tilt * Quaternion::Euler(0, 0, -25), {0.07f, 0.13f, 0.07f}};

    // Squash and stretch about the feet, then the jump.
    const float width = 1 / std::sqrt(s.stretch);
    for (PartTransform& p : parts) {
        p.position = Vector3{p.position.x * width, s.lift + p.position.y * s.stretch, p.position.z * width} * Size;
        p.scale = Vector3{p.scale.x * width, p.scale.y * s.stretch, p.scale.z * width} * Size;
    }
    return parts;
}

Stance Idle(float t) {
    const float phase = 2 * Pi * t;
    Stance s;
    s.breathe = 0.025f * std::sin(phase);
    s.stretch = 1 + 0.012f * std::sin(phase);
    s.armUp = 12 + 5 * std::sin(phase);
    s.lean = 2.5f * std::sin(phase);
    s.eyesOpen = 1 - 0.85f * Bump(0.45f, 0.51f, t);
    return s;
}

Stance Cheer(float t) {
    const float u = std::clamp(t, 0.0f, 1.0f);
    Stance s;
    // Off the ground from 0.16 to 0.70 on a thrown body's parabola.
    const float air = std::clamp((u - 0.16f) / 0.54f, 0.0f, 1.0f);
    const bool flying = u > 0.16f && u < 0.70f;
    s.lift = flying ? 0.32f * 4 * air * (1 - air) : 0;
    const float speed = flying ? std::fabs(1 - 2 * air) : 0; // 1 at take-off and landing, 0 at the top
    s.stretch =
        1 + 0.16f * speed - 0.2f * Bump(0, 0.17f, u) - 0.18f * Bump(0.69f, 0.86f, u) + 0.05f * Bump(0.86f, 0.98f, u);
    const float raise = Smooth(0.06f, 0.2f, u) * (1 - Smooth(0.8f, 0.97f, u));
    s.armUp = 12 + 128 * raise; // a V over the head: both arms stay in sight
    s.armWave = 14 * std::sin(u * 6 * Pi) * raise;
    s.legSpread = 8 * std::sin(Pi * air) * (flying ? 1.0f : 0.0f);
    s.breathe = 0.04f * raise;
    s.mouthOpen = raise;
    s.eyesOpen = 1 - 0.4f * raise;
    return s;
}

Engine::Pose Sampled(const char* name, bool cheer, int keys) {
    Engine::Pose pose;
    pose.name = name;
    pose.loop = !cheer;
    for (int k = 0; k <= keys; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(keys);
        pose.keys.push_back({t, Figure(cheer ? Cheer(t) : Idle(t))});
    }
    return pose;
}

} // namespace

std::shared_ptr<const Engine::PoseSet> AvatarFigure::Poses() {
    static const std::shared_ptr<const Engine::PoseSet> poses = [] {
        auto set = std::make_shared<Engine::PoseSet>();
        set->parts.resize(PartCount);
        const auto part = [&](Part p, MeshKind mesh, Material material) {
            set->parts[static_cast<std::size_t>(p)] = {mesh, material};
        };
        for (Part p : {LeftLeg, RightLeg}) part(p, MeshKind::Cylinder, Trousers);
        for (Part p : {LeftArm, RightArm}) part(p, MeshKind::Cylinder, Shirt);
        part(Body, MeshKind::Sphere, Shirt);
        for (Part p : {Head, LeftHand, RightHand}) part(p, MeshKind::Sphere, Skin);
        for (Part p : {LeftEye, RightEye}) part(p, MeshKind::Sphere, Eyes);
        for (Part p : {LeftShine, RightShine}) part(p, MeshKind::Sphere, Shine);
        for (Part p : {LeftCheek, RightCheek}) part(p, MeshKind::Sphere, Cheeks);
        part(Mouth, MeshKind::Sphere, Lips);
        for (Part p : {Hair, Tuft}) part(p, MeshKind::Sphere, HairColour);
        for (Part p : {LeftShoe, RightShoe}) part(p, MeshKind::Sphere, Shoes);
        set->poses.push_back(Sampled(IdlePose, false, IdleKeys));
        set->poses.push_back(Sampled(CheerPose, true, CheerKeys));
        return set;
    }();
    return poses;
}

} // namespace App
