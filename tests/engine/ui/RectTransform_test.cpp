/*
 * Checks how a rectangle's size and local position follow from its parent's size and its own
 * anchors, pivot, size delta and anchored position. The tests build small trees with Child and
 * compare rectangles, corners and positions, in one case after the parent is resized.
 */
#include "support/EngineHarness.h"

#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

// A 400 × 200 rectangle for the ones under test to hang from.
class RectTransformTest : public ::testing::Test {
protected:
    RectTransformTest() { parent.sizeDelta = {400, 200}; }

    // A rectangle on a new child of `of`, anchored from `min` to `max`.
    static RectTransform& Child(const RectTransform& of, Vector2 min, Vector2 max, Vector2 sizeDelta) {
        auto& rect = of.GetGameObject().CreateChild("Child").AddComponent<RectTransform>();
        rect.anchorMin = min;
        rect.anchorMax = max;
        rect.sizeDelta = sizeDelta;
        return rect;
    }

    // Declared before parent, whose initializer uses it: members are built in order of
    // declaration.
    TestSupport::EngineHarness harness;
    RectTransform& parent = harness.runtime.ActiveScene().CreateObject("Parent").AddComponent<RectTransform>();
};

TEST_F(RectTransformTest, AnchorsStretchWithTheParentAndCornersFollowThePivot) {
    RectTransform& rect = Child(parent, {0, 0}, {1, 0.5f}, {-20, 10});
    rect.pivot = {0, 1};
    // Width is 400 × 1 - 20 = 380 and height 200 × 0.5 + 10 = 110. With the pivot at the top left,
    // y runs from -110 up to 0.
    EXPECT_EQ(rect.GetRect(), (Rect{0, -110, 380, 110}));
    rect.SetAnchoredPosition({5, 0});
    // The parent's left edge plus the offset: -200 + 5.
    EXPECT_EQ(rect.GetTransform().LocalPosition(), (Vector3{-195, 0, 0}));
    auto corners = rect.WorldCorners();
    EXPECT_EQ(corners[0], (Vector3{-195, -110, 0}));
    EXPECT_EQ(corners[1], (Vector3{-195, 0, 0}));
    EXPECT_EQ(corners[2], (Vector3{185, 0, 0}));
    EXPECT_EQ(corners[3], (Vector3{185, -110, 0}));
}

TEST_F(RectTransformTest, ChildrenKeepTheirOffsetsFromTheirAnchorsAndStretchedOnesStretch) {
    RectTransform& strip = Child(parent, {0, 0}, {1, 0}, {0, 40});
    strip.SetAnchoredPosition({0, 20});
    RectTransform& corner = Child(strip, {1, 0.5f}, {1, 0.5f}, {30, 30});
    corner.SetAnchoredPosition({-15, 0});

    parent.Resize({600, 300});
    EXPECT_EQ(strip.GetRect().width, 600);
    // The parent's bottom edge moves from -100 to -150, and the offset of 20 gives -130. The
    // strip's new width reaches its own child as well: 600 / 2 - 15 = 285, where it was 185.
    EXPECT_EQ(strip.GetTransform().LocalPosition(), (Vector3{0, -130, 0}));
    EXPECT_EQ(corner.GetTransform().LocalPosition(), (Vector3{285, 0, 0}));
    EXPECT_EQ(corner.AnchoredPosition(), (Vector2{-15, 0}));
}

} // namespace
