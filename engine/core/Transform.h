#pragma once

#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>

namespace Engine {

class GameObject;

// Position, rotation and scale relative to the parent, and the place in the parent's child list.
// Every scene object has exactly one; it lives inside its GameObject.
// The world position, rotation and scale are worked out when first asked for and kept until this
// transform or one above it changes (a change marks its subtree; the arithmetic is the same either
// way, so a kept value equals a fresh one bit for bit).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return *owner; }

    Vector3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vector3 value) {
        localPosition = value;
        Invalidate();
    }
    Quaternion LocalRotation() const { return localRotation; }
    void SetLocalRotation(Quaternion value) {
        localRotation = value;
        Invalidate();
    }
    Vector3 LocalScale() const { return localScale; }
    void SetLocalScale(Vector3 value) {
        localScale = value;
        Invalidate();
    }

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 LossyScale() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* Parent() const;
    // Moves this object under `parent` (null: a root of its scene) as the last child.
    // worldPositionStays keeps the world position and rotation.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const;
    Transform& GetChild(std::size_t index) const;
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    bool IsChildOf(const Transform& other) const;

    // Counts changes to any transform (of this thread's scenes): a caller that derives something
    // from world positions can keep it while the count stands.
    static std::uint64_t ChangeCount() { return changes; }

private:
    friend class GameObject;

    // Marks this subtree's world values stale. A stale transform's descendants are all stale, so
    // the walk stops at one.
    void Invalidate();
    void Refresh() const;

    GameObject* owner;
    Vector3 localPosition{};
    Quaternion localRotation{};
    Vector3 localScale{1, 1, 1};
    // The world values, valid while `stale` is false.
    mutable bool stale = true;
    mutable Vector3 worldPosition{};
    mutable Quaternion worldRotation{};
    mutable Vector3 worldScale{1, 1, 1};
    static inline thread_local std::uint64_t changes = 0;
};

} // namespace Engine
