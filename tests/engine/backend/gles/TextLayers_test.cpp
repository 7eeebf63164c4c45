/*
 * Bakes a one-pixel ink into a padded picture of four bytes per pixel and checks the first three:
 * fill, outline and shadow. Dot supplies the ink and At reads the result in the ink's own
 * coordinates, so the expected positions don't shift with the padding.
 */
#include "engine/backend/gles/TextLayers.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

// One fully covered pixel in a 5 × 3 picture.
TextRasterizer::Bitmap Dot() {
    TextRasterizer::Bitmap ink{5, 3, std::vector<std::uint8_t>(15, 0)};
    ink.coverage[1 * 5 + 2] = 255;
    return ink;
}

// A channel at (x, y) of the text's own box (inside the padding), rows down.
int At(const LayeredBitmap& out, int x, int y, int channel) {
    // With padding 4 and width 13, channel 0 of (2, 1) is byte ((1 + 4) * 13 + 2 + 4) * 4 = 284.
    // Coordinates may go down to -padding, as the outline above the ink does.
    return out.pixels[(static_cast<std::size_t>(y + out.padding) * static_cast<std::size_t>(out.width) +
                       static_cast<std::size_t>(x + out.padding)) *
                          4 +
                      static_cast<std::size_t>(channel)];
}

TEST(TextLayers, TheOutlineGrowsADiscOfItsRadiusAroundTheInkAndTheFillStaysTheInk) {
    LayeredBitmap out;
    BakeTextLayers(Dot(), {3, 0, 0}, out);
    // Radius 3 gets one more pixel for the smoothed edge, and the padding is added on both sides,
    // hence the 8 below.
    ASSERT_EQ(out.padding, 4);
    ASSERT_EQ(out.width, 5 + 8);
    ASSERT_EQ(out.height, 3 + 8);
    EXPECT_EQ(At(out, 2, 1, 0), 255);
    EXPECT_EQ(At(out, 3, 1, 0), 0);
    EXPECT_EQ(At(out, 2 + 2, 1, 1), 255) << "two pixels out: inside the outline";
    EXPECT_EQ(At(out, 2, 1 - 2, 1), 255);
    EXPECT_EQ(At(out, 2 + 2, 1 + 1, 1), 255) << "within the radius on a slant";
    EXPECT_NEAR(At(out, 2 + 3, 1, 1), 128, 2) << "three pixels out: half way through its smoothed edge";
    const int edge = At(out, 2 + 2, 1 + 2, 1); // 2.8 pixels out
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 255);
    EXPECT_EQ(At(out, 2 + 3, 1 + 3, 1), 0) << "the corner of the square is outside the disc";
    EXPECT_EQ(At(out, 2 + 4, 1, 1), 0);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        EXPECT_GE(out.pixels[i + 1], out.pixels[i]) << "the outline covers the fill";
        EXPECT_EQ(out.pixels[i + 2], 0) << "no shadow asked for";
    }
}

TEST(TextLayers, TheShadowIsTheSilhouetteMovedByItsOffsetUpBeingUp) {
    struct Case {
        TextLayers layers;
        int x, y; // where the shadow of the dot's centre lands, rows down
        int padding;
    };
    // Rows run down while a positive shadow y means up, so the offset (2, -3) moves the dot from
    // (2, 1) to (4, 4). In the last case the shadow's centre is (3, 2) and the pixel read is one
    // to its right; its padding of 4 is outline 2, one for the edge and offset 1.
    const Case cases[] = {
        {{0, 2, -3}, 2 + 2, 1 + 3, 3}, {{0, -1, 1}, 2 - 1, 1 - 1, 1}, {{2, 1, -1}, 2 + 1 + 1, 1 + 1, 4}};
    for (const Case& c : cases) {
        LayeredBitmap out;
        BakeTextLayers(Dot(), c.layers, out);
        EXPECT_EQ(out.padding, c.padding);
        // With an outline the shadow is the outline's silhouette: 2 further out still covered.
        EXPECT_EQ(At(out, c.x, c.y, 2), 255) << c.layers.shadowX << "," << c.layers.shadowY;
        EXPECT_EQ(At(out, 2, 1, 0), 255);
        int shadowPixels = 0;
        for (std::size_t i = 2; i < out.pixels.size(); i += 4) shadowPixels += out.pixels[i] > 0;
        // Without an outline the shadow of the dot is a single pixel; with one it is a whole disc.
        EXPECT_EQ(shadowPixels > 1, c.layers.outline > 0);
    }
}

} // namespace
