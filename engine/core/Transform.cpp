/*
 * Derives world values from local ones on demand and edits the object tree. Setters store a local
 * value and mark the subtree stale; world getters call Refresh, which brings ancestors up to date
 * first. World setters convert into the parent's space and go through the local setters, so the
 * local values are the source and the world ones a cache.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <stdexcept>

namespace Engine {

Transform* Transform::Parent() const { return owner->parent ? &owner->parent->transform : nullptr; }

void Transform::Invalidate() {
    // Counted before the early return, so ChangeCount moves even when the values are already
    // stale.
    ++changes;
    if (stale) return;
    stale = true;
    for (auto& child : owner->children) child->transform.Invalidate();
}

void Transform::Refresh() const {
    if (!stale) return;
    if (Transform* p = Parent()) {
        // The parent must be fresh first: a fresh child under a stale parent would be missed by
        // Invalidate, which stops at the parent.
        p->Refresh();
        worldRotation = p->worldRotation * localRotation;
        worldScale = Vector3::Scale(p->worldScale, localScale);
        // With an unrotated parent at x = 10 and scale 2, local x = 3 gives 10 + 2 * 3 = 16.
        worldPosition = p->worldPosition + p->worldRotation * Vector3::Scale(p->worldScale, localPosition);
    } else {
        worldRotation = localRotation;
        worldScale = localScale;
        worldPosition = localPosition;
    }
    stale = false;
}

Quaternion Transform::Rotation() const {
    Refresh();
    return worldRotation;
}

Vector3 Transform::LossyScale() const {
    Refresh();
    return worldScale;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Refresh();
    return worldPosition + worldRotation * Vector3::Scale(worldScale, local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Refresh();
    Vector3 scale = worldScale;
    Vector3 v = worldRotation.Inverse() * (world - worldPosition);
    // An axis scaled to zero cannot be undone, so it yields 0 instead of a division by zero.
    return {scale.x != 0 ? v.x / scale.x : 0, scale.y != 0 ? v.y / scale.y : 0, scale.z != 0 ? v.z / scale.z : 0};
}

Vector3 Transform::Position() const {
    Refresh();
    return worldPosition;
}

void Transform::SetPosition(Vector3 world) {
    Transform* p = Parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quaternion world) {
    Transform* p = Parent();
    SetLocalRotation(p ? p->Rotation().Inverse() * world : world);
}

std::size_t Transform::ChildCount() const { return owner->children.size(); }

Transform& Transform::GetChild(std::size_t index) const {
    if (index >= owner->children.size()) throw std::out_of_range("Transform child index out of range");
    return owner->children[index]->transform;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t != nullptr; t = t->Parent())
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == Parent()) return;
    // IsChildOf counts the transform itself, so this also rejects parenting an object to itself.
    if (newParent && newParent->IsChildOf(*this))
        throw std::invalid_argument("Cannot make an object a child of its own descendant");
    // Read before detaching, while the old parent still determines them.
    Vector3 worldPosition = Position();
    Quaternion worldRotation = Rotation();
    std::unique_ptr<GameObject> self = owner->Detach();
    if (newParent) {
        GameObject& p = newParent->GetGameObject();
        self->parent = &p;
        self->SetSceneRecursive(p.scene);
        p.children.push_back(std::move(self));
    } else if (Scene* scene = owner->scene) {
        scene->roots.push_back(std::move(self));
    } else {
        throw std::logic_error("A template root cannot leave its tree");
    }
    Invalidate();
    // The local scale is kept either way, so the world scale can change under the new parent.
    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
    }
}

namespace {
std::vector<std::unique_ptr<GameObject>>& SiblingList(GameObject& object, Scene* scene) {
    if (object.Parent()) return const_cast<std::vector<std::unique_ptr<GameObject>>&>(object.Parent()->Children());
    return const_cast<std::vector<std::unique_ptr<GameObject>>&>(scene->Roots());
}
} // namespace

std::size_t Transform::GetSiblingIndex() const {
    if (!owner->parent && !owner->scene) return 0;
    auto& list = SiblingList(*owner, owner->scene);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == owner) return i;
    return 0;
}

void Transform::SetSiblingIndex(std::size_t index) {
    if (!owner->parent && !owner->scene) return;
    auto& list = SiblingList(*owner, owner->scene);
    std::size_t from = GetSiblingIndex();
    // The list holds at least this object, so the subtraction cannot wrap; too large an index
    // means last.
    index = std::min(index, list.size() - 1);
    GameObject::StructureChanged();
    auto item = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    // The index is the final place, counted after removal: moving A to 2 in A, B, C, D gives B, C,
    // A, D.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

} // namespace Engine
