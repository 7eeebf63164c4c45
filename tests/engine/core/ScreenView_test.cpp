/*
 * Fits a view to window sizes and checks that the viewport fills the drawable, at least one pixel
 * each way, and that window points measured from the top become pixels measured from the bottom.
 */
#include "engine/core/ScreenView.h"

#include <gtest/gtest.h>

namespace {

using Engine::PixelRect;
using Engine::ScreenView;

TEST(ScreenView, CoversTheWholeDrawableAtAnyAspect) {
    struct Case {
        int w, h;
        PixelRect expected;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},
        {1080, 2400, {0, 0, 1080, 2400}}, // a 20:9 phone
        {1920, 1080, {0, 0, 1920, 1080}}, // landscape
        {0, 0, {0, 0, 1, 1}},             // a minimised window stays drawable
    };
    for (const Case& c : cases) {
        ScreenView view;
        view.Fit(c.w, c.h);
        EXPECT_EQ(view.Viewport(), c.expected) << c.w << "x" << c.h;
    }
}

TEST(ScreenView, WindowPointsBecomeBottomLeftScreenPixels) {
    ScreenView view;
    view.Fit(1080, 960);
    bool inside = false;
    Engine::Vector2 p = view.ToScreen(0, 0, inside); // the top-left corner
    EXPECT_TRUE(inside);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 960);
    // y is flipped against the height, 960 - 900 = 60, while x stays 300 because the viewport
    // starts at 0.
    p = view.ToScreen(300, 900, inside);
    EXPECT_TRUE(inside);
    EXPECT_FLOAT_EQ(p.x, 300);
    EXPECT_FLOAT_EQ(p.y, 60);
    view.ToScreen(1100, 500, inside); // a pointer followed past the right edge
    EXPECT_FALSE(inside);
    view.ToScreen(10, -1, inside);
    EXPECT_FALSE(inside);
}

} // namespace
