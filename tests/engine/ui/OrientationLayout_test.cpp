#include "support/EngineHarness.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace Engine;

// A 1080 × 1920 canvas with a strip along its top: centred across the width when upright, a
// column at the right-hand edge when wide; a button inside pinned to the strip's right end.
TEST(OrientationLayout, TurningThePhoneMovesTheRectangleAndWhatIsPinnedInsideFollows) {
    TestSupport::EngineHarness harness;
    harness.platform.SetScreenSize(1080, 1920);
    GameObject& root = harness.runtime.ActiveScene().CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().SetReferenceResolution({1080, 1920});
    GameObject& strip = root.CreateChild("Strip");
    auto& rect = strip.AddComponent<RectTransform>();
    rect.sizeDelta = {1080, 200};
    rect.anchorMin = rect.anchorMax = {0.5f, 1};
    rect.SetAnchoredPosition({0, -100});
    auto& button = strip.CreateChild("Button").AddComponent<RectTransform>();
    button.sizeDelta = {100, 100};
    button.anchorMin = button.anchorMax = {1, 0.5f};
    button.SetAnchoredPosition({-60, 0});
    auto& layout = strip.AddComponent<OrientationLayout>();
    layout.portrait = OrientationLayout::Current(strip);
    layout.landscape = {{1, 1}, {1, 1}, {1, 1}, {600, 200}, {0, 0}, 0.5f};
    layout.FitToCurrentScreen();

    // Screen pixels: left, bottom, right, top.
    const auto screen = [](const RectTransform& r) {
        auto c = r.WorldCorners();
        return std::array<float, 4>{c[0].x, c[0].y, c[2].x, c[2].y};
    };
    const auto upright = screen(rect), uprightButton = screen(button);
    EXPECT_EQ(upright, (std::array<float, 4>{0, 1720, 1080, 1920}));
    EXPECT_EQ(uprightButton, (std::array<float, 4>{970, 1770, 1070, 1870}));

    harness.platform.SetScreenSize(1920, 1080); // the reference turned: one screen pixel a unit
    harness.Frames(1);
    auto wide = screen(rect);
    EXPECT_EQ(wide, (std::array<float, 4>{1920 - 300, 1080 - 100, 1920, 1080}));
    auto wideButton = screen(button);
    EXPECT_FLOAT_EQ(wideButton[2], 1920 - 10 * 0.5f) << "still 10 units in from the strip's right end";

    harness.platform.SetScreenSize(1080, 1920);
    harness.Frames(1);
    EXPECT_EQ(screen(rect), upright);
    EXPECT_EQ(screen(button), uprightButton);
}

} // namespace
