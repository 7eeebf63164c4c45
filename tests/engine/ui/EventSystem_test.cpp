/*
 * Checks which graphics lie under a screen point and in what order they are reported, front first.
 * The fixture builds one root canvas on a 1000 × 2000 screen, Box hangs sized graphics under it,
 * and HitNames turns the result of EventSystem::RaycastAll into names to compare. No test runs a
 * frame, so each hit test reads the tree just as the lines before it left it.
 */
#include "support/EngineHarness.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Engine;

class EventSystemTest : public ::testing::Test {
protected:
    EventSystemTest() {
        // Set before the canvas exists, since no test calls FitToScreen afterwards.
        harness.platform.SetScreenSize(1000, 2000);
        canvas = &Scene().CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
    }

    // The method shares its name with the type, so the return type is written with its namespace.
    Engine::Scene& Scene() { return harness.runtime.ActiveScene(); }

    // A graphic centred at screen (x, y); canvas units are pixels from the screen centre.
    template <class G = Image>
    GameObject& Box(const std::string& name, GameObject& parent, float x, float y, float w, float h) {
        GameObject& o = parent.CreateChild(name);
        auto& rect = o.AddComponent<RectTransform>();
        rect.sizeDelta = {w, h};
        // A world position, whatever the parent's own: Child at (500, 500) lands on the centre of
        // Back and not 500 away from it.
        o.GetTransform().SetPosition({x, y, 0});
        o.AddComponent<G>();
        return o;
    }

    std::vector<std::string> HitNames(Vector2 at) {
        std::vector<std::string> names;
        for (auto& r : EventSystem::RaycastAll(at)) names.push_back(r.gameObject->GetName());
        return names;
    }

    TestSupport::EngineHarness harness;
    GameObject* canvas;
};

TEST_F(EventSystemTest, RootCanvasMapsWorldToScreenPixels) {
    auto& rect = *canvas->GetComponent<RectTransform>();
    // The rectangle is measured from a pivot at its centre, hence -500 and -1000, while the world
    // corners start at (0, 0) in the bottom left.
    EXPECT_EQ(rect.GetRect(), (Rect{-500, -1000, 1000, 2000}));
    auto corners = rect.WorldCorners();
    EXPECT_EQ(corners[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(corners[2], (Vector3{1000, 2000, 0}));
}

TEST_F(EventSystemTest, FrontMostFirstInDrawOrder) {
    GameObject& back = Box("Back", *canvas, 500, 500, 400, 400);
    Box("Child", back, 500, 500, 100, 100);
    Box("Front", *canvas, 550, 550, 400, 400);
    EXPECT_EQ(HitNames({500, 500}), (std::vector<std::string>{"Front", "Child", "Back"}));
    // Back covers 300 to 700 on both axes and Front 350 to 750, so (320, 320) meets only Back.
    EXPECT_EQ(HitNames({320, 320}), (std::vector<std::string>{"Back"}));
    EXPECT_TRUE(HitNames({10, 1990}).empty());
}

TEST_F(EventSystemTest, SkipsInactiveObjectsNonTargetsAndGraphicsWithoutRectangles) {
    Box("Hidden", *canvas, 500, 500, 100, 100).SetActive(false);
    GameObject& parentOff = Box("ParentOff", *canvas, 0, 0, 10, 10);
    // Active itself but switched off through its parent. It lies on the tested point, away from
    // the parent's own small box.
    Box("UnderInactive", parentOff, 500, 500, 100, 100);
    parentOff.SetActive(false);
    Box("Decor", *canvas, 500, 500, 100, 100).GetComponent<Image>()->SetRaycastTarget(false);
    canvas->CreateChild("NoRect").AddComponent<Image>();
    Box<TextLabel>("Label", *canvas, 500, 500, 100, 100);
    EXPECT_EQ(HitNames({500, 500}), (std::vector<std::string>{"Label"}));
}

TEST_F(EventSystemTest, AGroupFadedOutCompletelyHidesItsSubtreeFromTheHitTestAndAFaintOneDoesNot) {
    GameObject& bar = Box("Bar", *canvas, 500, 500, 400, 400);
    Box("Button", bar, 500, 500, 100, 100);
    auto& group = bar.AddComponent<CanvasGroup>();
    group.alpha = 0;
    // Moved to index 0 to be drawn first; left as the newest sibling it would lie in front of Bar.
    Box("Behind", *canvas, 500, 500, 600, 600).GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(HitNames({500, 500}), (std::vector<std::string>{"Behind"}));
    group.alpha = 0.05f;
    EXPECT_EQ(HitNames({500, 500}), (std::vector<std::string>{"Button", "Bar", "Behind"}));
    // An invisible graphic on its own is still a target: a transparent hit area is a common tool.
    bar.GetComponent<Image>()->SetAlpha(0);
    // The group is opaque again, so only the image's own alpha is 0. The point (320, 320) lies in
    // Bar, which starts at 300, but outside Button, which starts at 450.
    group.alpha = 1;
    EXPECT_EQ(HitNames({320, 320}), (std::vector<std::string>{"Bar", "Behind"}));
}

TEST_F(EventSystemTest, HigherSortingOrderCanvasIsInFrontAndSiblingMovesChangeOrder) {
    GameObject& overlay = Scene().CreateObject("Overlay");
    overlay.AddComponent<RectTransform>();
    overlay.AddComponent<Canvas>().sortingOrder = 5;
    Box("OnOverlay", overlay, 500, 500, 50, 50);
    GameObject& a = Box("A", *canvas, 500, 500, 50, 50);
    Box("B", *canvas, 500, 500, 50, 50);
    EXPECT_EQ(HitNames({500, 500}), (std::vector<std::string>{"OnOverlay", "B", "A"}));
    // The last sibling is drawn last: A moves from index 0 to 1 and passes B, while the overlay
    // stays in front through its sorting order.
    a.GetTransform().SetSiblingIndex(canvas->GetTransform().ChildCount() - 1);
    EXPECT_EQ(HitNames({500, 500}), (std::vector<std::string>{"OnOverlay", "A", "B"}));
}

TEST_F(EventSystemTest, ScaledAndRotatedRectangles) {
    GameObject& scaled = Box("Scaled", *canvas, 200, 200, 100, 100);
    scaled.GetTransform().SetLocalScale({2, 2, 1});
    GameObject& turned = Box("Turned", *canvas, 700, 700, 200, 20);
    turned.GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
    // Doubling makes Scaled reach from 100 to 300; unscaled it would end at 250 and miss 290. The
    // quarter turn makes Turned 20 wide and 200 high, 690 to 710 by 600 to 800, so (700, 790) hits
    // and (790, 700), inside it before the turn, does not.
    EXPECT_EQ(HitNames({290, 290}), (std::vector<std::string>{"Scaled"}));
    EXPECT_EQ(HitNames({700, 790}), (std::vector<std::string>{"Turned"}));
    EXPECT_TRUE(HitNames({790, 700}).empty());
}

} // namespace
