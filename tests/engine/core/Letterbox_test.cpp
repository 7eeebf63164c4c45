#include "engine/core/Letterbox.h"

#include <gtest/gtest.h>

namespace {

using Engine::Letterbox;
using Engine::PixelRect;

TEST(Letterbox, FitsThePortraitAspectWithBarsOnTheLongSide) {
    struct Case {
        int w, h;
        PixelRect expected;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},      // exact
        {1080, 960, {270, 0, 540, 960}},   // wide: bars left and right
        {540, 1200, {0, 120, 540, 960}},   // tall: bars top and bottom
        {1920, 1080, {656, 0, 608, 1080}}, // landscape monitor
        {0, 0, {0, 0, 1, 1}},              // minimised window stays drawable
    };
    for (const Case& c : cases) {
        Letterbox box(540, 960);
        box.Fit(c.w, c.h);
        EXPECT_EQ(box.Viewport(), c.expected) << c.w << "x" << c.h;
    }
}

TEST(Letterbox, WindowPointsBecomeBottomLeftScreenPixels) {
    Letterbox box(540, 960);
    box.Fit(1080, 960); // viewport at x 270
    bool inside = false;
    Engine::Vector2 p = box.ToScreen(270, 0, inside); // top-left corner of the viewport
    EXPECT_TRUE(inside);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 960);
    p = box.ToScreen(300, 900, inside);
    EXPECT_FLOAT_EQ(p.x, 30);
    EXPECT_FLOAT_EQ(p.y, 60);
    box.ToScreen(100, 500, inside); // on the left bar
    EXPECT_FALSE(inside);

    box.Fit(540, 1200); // bars of 120 top and bottom
    p = box.ToScreen(10, 1079, inside);
    EXPECT_TRUE(inside);
    EXPECT_FLOAT_EQ(p.y, 1);
    box.ToScreen(10, 1100, inside);
    EXPECT_FALSE(inside);
}

} // namespace
