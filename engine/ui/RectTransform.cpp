/*
 * Works out rectangles from anchors, pivot and sizeDelta, and keeps the rectangles below at their
 * anchored offsets when one changes. Sizes and reference points are not cached: they are computed
 * up the chain of parent rectangles on each call. Only the transform's local position is stored,
 * and the anchored position is derived from it. Writing an anchor, pivot or size field directly
 * therefore leaves the children where they were; Resize and Place move them along.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"

#include <utility>
#include <vector>

namespace Engine {

RectTransform* RectTransform::ParentRect() const {
    GameObject* parent = GetGameObject().Parent();
    // Only the direct parent counts: a plain object in between makes this rectangle the top of its
    // own chain.
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

// The result is in local space with the pivot at the origin. Under a parent 200 wide, anchors 0 to
// 1 with sizeDelta.x -40 give width 160, and pivot 0.5 puts the left edge at -80.
Rect RectTransform::GetRect() const {
    Vector2 size = sizeDelta;
    if (RectTransform* parent = ParentRect()) {
        Rect p = parent->GetRect();
        size.x += (anchorMax.x - anchorMin.x) * p.width;
        size.y += (anchorMax.y - anchorMin.y) * p.height;
    }
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    RectTransform* parent = ParentRect();
    if (!parent) return {};
    Rect p = parent->GetRect();
    // The pivot picks the point between the anchors: anchors 0.5 and 1 with pivot 0.5 give 0.75,
    // which in a parent spanning -100 to 100 is x = 50.
    float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    return {p.x + ax * p.width, p.y + ay * p.height};
}

Vector2 RectTransform::AnchoredPosition() const {
    Vector3 local = GetTransform().LocalPosition();
    Vector2 ref = AnchorReference();
    return {local.x - ref.x, local.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vector2 value) {
    Transform& t = GetTransform();
    Vector2 ref = AnchorReference();
    Vector3 local = t.LocalPosition();
    t.SetLocalPosition({ref.x + value.x, ref.y + value.y, local.z});
}

namespace {

// Rectangles below `object` whose parent is a rectangle too, parents before children.
void CollectAnchored(const GameObject& object, std::vector<std::pair<RectTransform*, Vector2>>& out) {
    for (auto& child : object.Children()) {
        auto* rect = child->GetComponent<RectTransform>();
        // Rectangles below a plain object have no parent rectangle, so a resize up here does not
        // shift their reference points.
        if (!rect) continue;
        out.emplace_back(rect, rect->AnchoredPosition());
        CollectAnchored(*child, out);
    }
}

} // namespace

void RectTransform::Resize(Vector2 value) {
    if (value == sizeDelta) return;
    // Offsets are read against the old rectangles and written against the new ones; a parent is
    // written before its children, whose reference points depend only on sizes.
    std::vector<std::pair<RectTransform*, Vector2>> kept;
    CollectAnchored(GetGameObject(), kept);
    sizeDelta = value;
    // A child 10 inside the right edge of a centred rectangle 100 wide sits at 40; at width 200 it
    // moves to 90.
    for (auto& [rect, offset] : kept) rect->SetAnchoredPosition(offset);
}

void RectTransform::Place(Vector2 newAnchorMin, Vector2 newAnchorMax, Vector2 newPivot, Vector2 newSizeDelta,
                          Vector2 anchoredPosition) {
    std::vector<std::pair<RectTransform*, Vector2>> kept;
    // Must come before the fields change, since the children's reference points depend on this
    // rectangle's size and pivot.
    CollectAnchored(GetGameObject(), kept);
    anchorMin = newAnchorMin;
    anchorMax = newAnchorMax;
    pivot = newPivot;
    sizeDelta = newSizeDelta;
    // Needs the new anchors and pivot, from which its own reference point is computed.
    SetAnchoredPosition(anchoredPosition);
    for (auto& [rect, offset] : kept) rect->SetAnchoredPosition(offset);
}

void RectTransform::GetWorldCorners(std::array<Vector3, 4>& corners) const {
    Rect r = GetRect();
    const Transform& t = GetTransform();
    corners[0] = t.TransformPoint({r.XMin(), r.YMin(), 0});
    corners[1] = t.TransformPoint({r.XMin(), r.YMax(), 0});
    corners[2] = t.TransformPoint({r.XMax(), r.YMax(), 0});
    corners[3] = t.TransformPoint({r.XMax(), r.YMin(), 0});
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    std::array<Vector3, 4> corners;
    GetWorldCorners(corners);
    return corners;
}

bool RectTransform::ContainsWorldPoint(Vector3 world) const {
    Vector3 scale = GetTransform().LossyScale();
    // A zero scale has no inverse, and such a rectangle covers no area.
    if (scale.x == 0 || scale.y == 0) return false;
    Vector3 local = GetTransform().InverseTransformPoint(world);
    return GetRect().Contains({local.x, local.y});
}

} // namespace Engine
