#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <array>

namespace Engine {

// An axis-aligned rectangle in its object's local space.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float XMin() const { return x; }
    float YMin() const { return y; }
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Bounds inclusive.
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The interface rectangle of an object, beside its Transform. The Transform's local position is
// the pivot's position in the parent; the size is sizeDelta plus the anchor span of the parent's
// rectangle (anchors only stretch, they do not move the pivot).
class RectTransform : public Cloneable<RectTransform> {
public:
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};     // in [0, 1] of the rectangle
    Vector2 anchorMin{0.5f, 0.5f}; // in [0, 1] of the parent's rectangle
    Vector2 anchorMax{0.5f, 0.5f};

    // The rectangle around the pivot, in local units (before the object's scale).
    Rect GetRect() const;
    // The parent's rectangle transform, or null.
    RectTransform* ParentRect() const;

    // The pivot's offset from the anchors' reference point in the parent's rectangle.
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(Vector2 value);
    // Sets sizeDelta and keeps every rectangle below this one at its offset from its anchors, so
    // what is anchored to an edge follows that edge (and stretched rectangles stretch). Writing
    // sizeDelta directly moves nothing below.
    void Resize(Vector2 newSizeDelta);
    // Sets anchors, pivot, size and anchored position at once; every rectangle below keeps its
    // offset from its anchors, as with Resize.
    void Place(Vector2 newAnchorMin, Vector2 newAnchorMax, Vector2 newPivot, Vector2 newSizeDelta,
               Vector2 anchoredPosition);

    // World-space corners: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(std::array<Vector3, 4>& corners) const;
    std::array<Vector3, 4> WorldCorners() const;
    // True when the world point, seen along the rectangle's normal, lies within it.
    bool ContainsWorldPoint(Vector3 world) const;

private:
    Vector2 AnchorReference() const;
};

} // namespace Engine
