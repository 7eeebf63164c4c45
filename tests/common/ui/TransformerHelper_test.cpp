/*
 * Exercises the transform helpers against a real scene from the engine harness: changing single
 * coordinates, listing and destroying children, measuring rectangles and testing visibility. Each
 * test builds its own harness and objects, then compares what the helper returned or left in the
 * transform with hand-computed numbers. Removal of children needs a further frame before it shows.
 */
#include "common/ui/RectTransformerHelper.h"
#include "common/ui/TransformerHelper.h"

#include "support/EngineHarness.h"

#include <gtest/gtest.h>

using Assets::Common::Scripts::Helpers::RectTransformerHelper;
using Assets::Common::Scripts::Helpers::TransformerHelper;

namespace {

class Marker : public Engine::Cloneable<Marker> {};

} // namespace

TEST(TransformerHelper, ChangesOnlyTheGivenComponents) {
    TestSupport::EngineHarness engine;
    auto& parent = engine.runtime.ActiveScene().CreateObject("Parent");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    auto& child = parent.CreateChild("Child");
    auto& t = child.GetTransform();
    t.SetLocalPosition({1, 2, 3});
    // The parent sits at x = 10, so the child's world position is (11, 2, 3). Setting only the
    // world y must leave 11 and 3 alone, which would fail if local and world coordinates were
    // mixed up.
    TransformerHelper::ChangePosition(t, std::nullopt, 5.0f, std::nullopt);
    EXPECT_FLOAT_EQ(t.Position().x, 11);
    EXPECT_FLOAT_EQ(t.Position().y, 5);
    EXPECT_FLOAT_EQ(t.Position().z, 3);
    TransformerHelper::ChangeLocalPosition(t, 0.0f);
    EXPECT_FLOAT_EQ(t.LocalPosition().x, 0);
    EXPECT_FLOAT_EQ(t.LocalPosition().y, 5);
    TransformerHelper::ChangeScale(t, std::nullopt, std::nullopt, 2.0f);
    EXPECT_FLOAT_EQ(t.LocalScale().x, 1);
    EXPECT_FLOAT_EQ(t.LocalScale().z, 2);
}

TEST(TransformerHelper, ListsAndDestroysTheDirectChildren) {
    TestSupport::EngineHarness engine;
    auto& parent = engine.runtime.ActiveScene().CreateObject("Parent");
    auto* first = &parent.CreateChild("A").AddComponent<Marker>();
    parent.CreateChild("B");
    auto& inactive = parent.CreateChild("C");
    inactive.SetActive(false);
    auto* third = &inactive.AddComponent<Marker>();
    parent.CreateChild("A").CreateChild("Grandchild").AddComponent<Marker>();
    // The list has one entry per direct child in creation order, null where the component is
    // absent. The inactive child counts, and the second "A" gives null because its marker sits on
    // the grandchild, not on itself.
    EXPECT_EQ(TransformerHelper::GetChilds<Marker>(parent.GetTransform()),
              (std::vector<Marker*>{first, nullptr, third, nullptr}));
    TransformerHelper::DestroyAllChilds(parent.GetTransform());
    EXPECT_EQ(parent.GetTransform().ChildCount(), 4u) << "destruction waits for the end of the frame";
    engine.Frames(1);
    EXPECT_EQ(parent.GetTransform().ChildCount(), 0u);
}

TEST(RectTransformerHelper, MeasuresAndTestsVisibility) {
    TestSupport::EngineHarness engine; // screen 1080 x 1920
    auto& cameraObject = engine.runtime.ActiveScene().CreateObject("Camera");
    cameraObject.GetTransform().SetPosition({0, 0, -10});
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.orthographic = true;
    // The size is half the view's height, so the view is 1920 units high and 1080 wide, with x
    // running from -540 to 540.
    camera.orthographicSize = 960; // one world unit per pixel
    auto& object = engine.runtime.ActiveScene().CreateObject("Rect");
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.sizeDelta = {100, 40};
    EXPECT_FLOAT_EQ(RectTransformerHelper::GetWidth(rect), 100);
    EXPECT_FLOAT_EQ(RectTransformerHelper::GetHeight(rect), 40);
    EXPECT_FLOAT_EQ(RectTransformerHelper::GetLeftTopCornerPosition(rect).x, -50);
    EXPECT_FLOAT_EQ(RectTransformerHelper::GetRightTopCornerPosition(rect).y, 20);
    struct Case {
        float x;
        bool fully, partly;
    };
    // The rectangle is 100 wide. At x = 520 it spans 470 to 570 and crosses the edge at 540, so it
    // is partly visible; at 700 it starts at 650, wholly outside.
    for (const Case& c : {Case{0, true, true}, Case{520, false, true}, Case{700, false, false}}) {
        object.GetTransform().SetPosition({c.x, 0, 0});
        EXPECT_EQ(RectTransformerHelper::IsFullyVisibleFrom(rect, camera), c.fully) << c.x;
        EXPECT_EQ(RectTransformerHelper::IsVisibleFrom(rect, camera), c.partly) << c.x;
    }
    auto& borderObject = engine.runtime.ActiveScene().CreateObject("Border");
    auto& border = borderObject.AddComponent<Engine::RectTransform>();
    border.sizeDelta = {200, 200};
    struct BorderCase {
        const char* name;
        float x, y;
        bool visible;
    };
    // The border covers -100 to 100 on both axes and its edges count as inside. At (150, 100) the
    // 100 by 40 rectangle has its lower left corner at (100, 80); at (151, 121) that corner is
    // (101, 101), just out.
    for (const BorderCase& c : {BorderCase{"one corner, (100, 80), inside", 150, 100, true},
                                BorderCase{"one corner, (100, 100), on the border's corner", 150, 120, true},
                                BorderCase{"one corner, (-100, 90), on the border's left edge", -150, 110, true},
                                BorderCase{"every corner outside", 151, 121, false}}) {
        object.GetTransform().SetPosition({c.x, c.y, 0});
        EXPECT_EQ(RectTransformerHelper::IsVisibleFrom(rect, &border), c.visible) << c.name;
    }
    // A null border is a legal argument and means not visible.
    EXPECT_FALSE(RectTransformerHelper::IsVisibleFrom(rect, static_cast<const Engine::RectTransform*>(nullptr)));
}

TEST(RectTransformerHelper, ListsChildrenWithoutTheComponentOnlyWhenAsked) {
    TestSupport::EngineHarness engine;
    auto& parent = engine.runtime.ActiveScene().CreateObject("Parent");
    auto& rect = parent.AddComponent<Engine::RectTransform>();
    auto* marked = &parent.CreateChild("A").AddComponent<Marker>();
    parent.CreateChild("B");
    // Here the flag decides whether a child without the component is dropped or kept as a null
    // entry, so callers passing true must check for null.
    EXPECT_EQ(RectTransformerHelper::GetChilds<Marker>(rect, false), std::vector<Marker*>{marked});
    EXPECT_EQ(RectTransformerHelper::GetChilds<Marker>(rect, true), (std::vector<Marker*>{marked, nullptr}));
}
