/*
 * Bakes small inks into pictures of two bytes per pixel, fill first and outline second, and checks
 * coverage by its distance from the ink. A radius adds padding on every side for the disc and its
 * smoothed edge; radius 0 leaves the size alone.
 */
#include "engine/backend/gles/TextOutline.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

TEST(TextOutline, GrowsADiscOfTheRadiusAroundTheInkAndKeepsTheFill) {
    // One fully covered pixel in a 5 × 3 picture.
    TextRasterizer::Bitmap ink{5, 3, std::vector<std::uint8_t>(15, 0)};
    // The ink is at (2, 1); with the padding of 4 its fill lands at byte (5 * 13 + 6) * 2 = 142.
    ink.coverage[1 * 5 + 2] = 255;
    OutlinedBitmap out;
    BakeOutline(ink, 3, out);
    ASSERT_EQ(out.padding, 4);
    ASSERT_EQ(out.width, 5 + 8);
    ASSERT_EQ(out.height, 3 + 8);
    auto at = [&](int x, int y, int channel) {
        return out.pixels[(static_cast<std::size_t>(y + out.padding) * static_cast<std::size_t>(out.width) +
                           static_cast<std::size_t>(x + out.padding)) * 2 + static_cast<std::size_t>(channel)];
    };
    EXPECT_EQ(at(2, 1, 0), 255) << "the fill is the ink";
    EXPECT_EQ(at(3, 1, 0), 0);
    EXPECT_EQ(at(2 + 2, 1, 1), 255) << "two pixels out: inside the outline";
    EXPECT_EQ(at(2, 1 - 2, 1), 255);
    EXPECT_NEAR(at(2 + 3, 1, 1), 128, 2) << "three pixels out: half way through its smoothed edge";
    EXPECT_EQ(at(2 + 2, 1 + 1, 1), 255) << "within the radius on a slant";
    // Two across and two down is sqrt(8), about 2.83, close enough to the radius of 3 to be partly
    // covered. Three and three is about 4.24, beyond the edge.
    const int edge = at(2 + 2, 1 + 2, 1); // 2.8 pixels out: on the disc's smoothed edge
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 255);
    EXPECT_EQ(at(2 + 3, 1 + 3, 1), 0) << "the corner of the square is outside the disc";
    EXPECT_EQ(at(2 + 4, 1, 1), 0);
    // The outline never has less than the fill, and nothing outside the reach has either.
    for (std::size_t i = 0; i < out.pixels.size(); i += 2) EXPECT_GE(out.pixels[i + 1], out.pixels[i]);
}

TEST(TextOutline, NoRadiusCopiesTheInkWithoutPadding) {
    TextRasterizer::Bitmap ink{2, 1, {10, 200}};
    OutlinedBitmap out;
    BakeOutline(ink, 0, out);
    EXPECT_EQ(out.padding, 0);
    // With no radius both channels hold the ink's own coverage, so each input byte appears twice.
    EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{10, 10, 200, 200}));
}

} // namespace
