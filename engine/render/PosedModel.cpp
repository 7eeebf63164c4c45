/*
 * Computes where each part of a model stands for a given state and time. MapState ties state names
 * to pose indices, and Evaluate looks the pose up, finds the two keys around the time and blends
 * them part by part. The constructor checks the shape of the pose data up front, and Evaluate
 * indexes poses, keys and parts on the strength of those checks.
 */
#include "engine/render/PosedModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Engine {

namespace {

// Normalised linear interpolation along the shorter arc: close enough to a slerp between the
// dense keys a pose has, and cheaper.
Quaternion Nlerp(Quaternion a, Quaternion b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b when the dot is negative takes the shorter way
    // round.
    float s = dot < 0 ? -1.0f : 1.0f;
    Quaternion q{a.x + (b.x * s - a.x) * t, a.y + (b.y * s - a.y) * t, a.z + (b.z * s - a.z) * t,
                 a.w + (b.w * s - a.w) * t};
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Too short to normalise without dividing by nearly zero.
    if (length < 1e-12f) return a;
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

} // namespace

int PoseSet::IndexOf(std::string_view poseName) const {
    for (std::size_t i = 0; i < poses.size(); ++i)
        if (poses[i].name == poseName) return static_cast<int>(i);
    return -1;
}

PosedModel::PosedModel(std::shared_ptr<const PoseSet> poseSet, std::vector<std::shared_ptr<Material>> materials)
    : Cloneable(MeshKind::Sphere, std::move(materials)), model(std::move(poseSet)) {
    // PoseFor falls back to pose 0, so that pose has to exist.
    if (!model || model->poses.empty()) throw std::invalid_argument("A posed model needs at least one pose");
    for (const Pose& pose : model->poses) {
        if (pose.keys.empty()) throw std::invalid_argument("The pose " + pose.name + " has no keys");
        for (const Pose::Key& key : pose.keys)
            if (key.parts.size() != model->parts.size())
                throw std::invalid_argument("A key of the pose " + pose.name + " does not place every part");
    }
}

void PosedModel::MapState(std::string stateName, std::string_view poseName) {
    int index = model ? model->IndexOf(poseName) : -1;
    if (index < 0) throw std::invalid_argument("The model has no pose " + std::string(poseName));
    for (auto& [state, pose] : statePoses)
        if (state == stateName) {
            // Mapping a state again replaces its pose, so each state name has one entry.
            pose = index;
            return;
        }
    statePoses.emplace_back(std::move(stateName), index);
}

int PosedModel::PoseFor(std::string_view stateName) const {
    for (const auto& [state, pose] : statePoses)
        if (state == stateName) return pose;
    return 0;
}

void PosedModel::Evaluate(std::string_view stateName, float normalizedTime, std::vector<PartTransform>& out) const {
    out.clear();
    if (!model) return;
    const Pose& pose = model->poses[static_cast<std::size_t>(PoseFor(stateName))];
    // NaN and infinities count as the start of the pose.
    float t = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    // Keeps the fraction of the pass: 2.25 becomes 0.25, and -0.25 becomes 0.75.
    if (pose.loop) t -= std::floor(t);
    // The first key at or after t; t before the first or after the last key holds that key.
    auto next = std::lower_bound(pose.keys.begin(), pose.keys.end(), t,
                                 [](const Pose::Key& key, float time) { return key.time < time; });
    if (next == pose.keys.begin() || next == pose.keys.end()) {
        const Pose::Key& key = next == pose.keys.end() ? pose.keys.back() : *next;
        out.assign(key.parts.begin(), key.parts.end());
        return;
    }
    const Pose::Key& a = *(next - 1);
    const Pose::Key& b = *next;
    float span = b.time - a.time;
    // With keys in ascending time, which the binary search needs, t lies after a and no later than
    // b. Keys at 0.2 and 0.6 with t = 0.3 give u = 0.25.
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    out.resize(a.parts.size());
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
        out[i].position = Vector3::Lerp(a.parts[i].position, b.parts[i].position, u);
        out[i].rotation = Nlerp(a.parts[i].rotation, b.parts[i].rotation, u);
        out[i].scale = Vector3::Lerp(a.parts[i].scale, b.parts[i].scale, u);
    }
}

} // namespace Engine
