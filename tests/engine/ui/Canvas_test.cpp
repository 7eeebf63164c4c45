#include "support/EngineHarness.h"

#include "engine/core/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace Engine;

// A canvas laid out for 1080 × 1920 with a safe area, a bar pinned to the safe area's bottom edge,
// one pinned to the canvas's top edge and a label at the centre.
class CanvasLayout : public ::testing::Test {
protected:
    CanvasLayout() {
        harness.platform.SetScreenSize(540, 960);
        GameObject& root = harness.runtime.ActiveScene().CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        canvas = &root.AddComponent<Canvas>();
        canvas->SetReferenceResolution({1080, 1920});
        GameObject& safe = root.CreateChild("SafeArea");
        canvas->SetSafeArea(&safe.AddComponent<RectTransform>());
        bottom = &Pinned(safe, {0.5f, 0}, {0, 90}, {1080, 180});
        top = &Pinned(root, {0.5f, 1}, {0, -110}, {1080, 220});
        centre = &Pinned(root, {0.5f, 0.5f}, {0, -630}, {900, 90});
    }

    static RectTransform& Pinned(GameObject& parent, Vector2 anchor, Vector2 offset, Vector2 size) {
        auto& rect = parent.CreateChild("Element").AddComponent<RectTransform>();
        rect.sizeDelta = size;
        rect.anchorMin = rect.anchorMax = anchor;
        rect.SetAnchoredPosition(offset);
        return rect;
    }
    // Screen pixels: left, bottom, right, top.
    static std::array<float, 4> Screen(const RectTransform& rect) {
        auto c = rect.WorldCorners();
        return {c[0].x, c[0].y, c[2].x, c[2].y};
    }

    TestSupport::EngineHarness harness;
    Canvas* canvas = nullptr;
    RectTransform* bottom = nullptr;
    RectTransform* top = nullptr;
    RectTransform* centre = nullptr;
};

TEST_F(CanvasLayout, TheReferenceResolutionFitsEveryScreenAndPinnedElementsKeepTheirEdges) {
    struct Case {
        int width, height;
        float scale;
    };
    // Portrait as laid out, larger, landscape (the reference turned: 1920 × 1080), square and very tall.
    for (Case c : {Case{540, 960, 0.5f}, Case{1080, 1920, 1}, Case{1800, 1000, 1000.0f / 1080}, Case{2400, 1080, 1},
                   Case{1000, 1000, 1000.0f / 1920}, Case{500, 2000, 500.0f / 1080}}) {
        canvas->FitToScreen(c.width, c.height, {});
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_FLOAT_EQ(canvas->scaleFactor, c.scale);
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        auto b = Screen(*bottom), t = Screen(*top), m = Screen(*centre);
        EXPECT_NEAR(b[1], 0, 0.01f);
        EXPECT_NEAR(b[3], 180 * c.scale, 0.01f);
        EXPECT_NEAR((b[0] + b[2]) / 2, w / 2, 0.01f);
        EXPECT_NEAR(t[3], h, 0.01f);
        EXPECT_NEAR(t[1], h - 220 * c.scale, 0.01f);
        EXPECT_NEAR((m[1] + m[3]) / 2, h / 2 - 630 * c.scale, 0.01f);
    }
}

TEST_F(CanvasLayout, TheSafeAreaLiftsWhatIsPinnedToItsBottomAboveTheReservedInsetAndNothingElse) {
    const auto topBefore = Screen(*top), centreBefore = Screen(*centre);
    // Both are measured from the bottom edge: the higher one counts, not their sum.
    harness.platform.SetSafeAreaBottomInset(24);
    EXPECT_FLOAT_EQ(Application::ReservedBottomInset(), 24);
    harness.runtime.SetOverlayBottomInset(84);
    EXPECT_FLOAT_EQ(Application::ReservedBottomInset(), 84);
    canvas->FitToScreen(540, 960, Application::ReservedInsets());
    auto b = Screen(*bottom);
    EXPECT_NEAR(b[1], 84, 0.01f);
    EXPECT_NEAR(b[3], 84 + 90, 0.01f);
    EXPECT_EQ(Screen(*top), topBefore);
    EXPECT_EQ(Screen(*centre), centreBefore);
    // Released again (the banner hidden), and an inset taller than the screen is held to the screen.
    canvas->FitToScreen(540, 960, {});
    EXPECT_NEAR(Screen(*bottom)[1], 0, 0.01f);
    canvas->FitToScreen(540, 960, {0, 0, 0, 5000});
    EXPECT_NEAR(Screen(*bottom)[1], 960, 0.01f);
}

TEST_F(CanvasLayout, TheSafeAreaKeepsClearOfEveryEdgeTheSystemDrawsOver) {
    // A landscape phone with its notch on the left and a gesture bar along the bottom: what is
    // pinned to the safe area's bottom edge sits above the bar and centred between the side insets.
    harness.platform.SetScreenSize(1800, 1000);
    harness.platform.SetSafeAreaInsets({120, 0, 40, 30});
    canvas->FitToScreen(1800, 1000, Application::ReservedInsets());
    const auto b = Screen(*bottom);
    EXPECT_NEAR(b[1], 30, 0.01f);
    EXPECT_NEAR((b[0] + b[2]) / 2, 120 + (1800 - 120 - 40) / 2.0f, 0.01f);
    // The overlay's strip counts against the bottom inset alone; the sides stay.
    harness.runtime.SetOverlayBottomInset(90);
    const ScreenInsets reserved = Application::ReservedInsets();
    EXPECT_EQ(reserved, (ScreenInsets{120, 0, 40, 90}));
    canvas->FitToScreen(1800, 1000, reserved);
    EXPECT_NEAR(Screen(*bottom)[1], 90, 0.01f);
    // Insets that together exceed the screen share it, so the safe area never turns inside out.
    canvas->FitToScreen(1800, 1000, {3000, 0, 1000, 0});
    EXPECT_NEAR(Screen(*bottom)[0] + Screen(*bottom)[2], 2 * 1350, 0.5f);
}

} // namespace
