#include "engine/backend/gles/RenderScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using Engine::RenderScale;

// Runs `frames` frames whose time depends on the scale they are drawn at; returns frames per scale.
std::map<float, int> Frames(RenderScale& chooser, int frames, int shortSide, const std::function<double(float)>& cost) {
    std::map<float, int> seen;
    for (int i = 0; i < frames; ++i) {
        const float scale = chooser.Current();
        ++seen[scale];
        chooser.Update(cost(scale), shortSide);
    }
    return seen;
}

TEST(RenderScale, SlowFramesStepDownToTheBoundAndRoomBringsItBackUp) {
    RenderScale chooser;
    auto slow = Frames(chooser, 600, 1080, [](float s) { return 0.025 + 0.020 * s * s; });
    EXPECT_FLOAT_EQ(chooser.Current(), 0.5f) << "a 1080-pixel side goes down to half, not below";
    EXPECT_EQ(slow.begin()->first, 0.5f);
    Frames(chooser, 2000, 1080, [](float) { return 0.010; });
    EXPECT_FLOAT_EQ(chooser.Current(), 1.0f);

    // Frames as slow at a phone-sized viewport of 540 points, or smaller, never leave full size.
    for (int side : {540, 320}) {
        RenderScale small;
        Frames(small, 600, side, [](float) { return 0.040; });
        EXPECT_FLOAT_EQ(small.Current(), 1.0f) << side;
    }
    // Between them the bound keeps the scene's short side at 540 pixels.
    EXPECT_FLOAT_EQ(RenderScale::LowerBound(720), 0.75f);
}

TEST(RenderScale, SettlesOnTheLargestScaleWithinTheBudgetAndTriesHigherLessAndLessOften) {
    RenderScale chooser; // 60 Hz
    // 5 ms of logic and 20 ms of pixels at full size: 0.75 keeps within the budget, 0.875 does not.
    auto cost = [](float s) { return 0.005 + 0.020 * s * s; };
    Frames(chooser, 1000, 1080, cost);
    const auto settled = Frames(chooser, 6000, 1080, cost);
    EXPECT_FLOAT_EQ(chooser.Current(), 0.75f);
    EXPECT_EQ(settled.begin()->first, 0.75f) << "never below what holds";
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_LT(settled.at(0.875f), 6000 / 10) << "the tries up cost few frames";
}

// Where the stretch costs what the smaller pass saves, or more (a software GL at a phone's
// resolution), slow frames keep full size but for a rare try lower.
TEST(RenderScale, AStepDownThatBuysNothingIsTakenBackAndTriedRarely) {
    const std::function<double(float)> costs[] = {
        [](float) { return 0.040; },
        [](float s) { return s < 1 ? 0.040 : 0.034; },
    };
    for (const auto& cost : costs) {
        RenderScale chooser;
        const auto seen = Frames(chooser, 6000, 1080, cost);
        EXPECT_FLOAT_EQ(chooser.Current(), 1.0f);
        EXPECT_EQ(seen.begin()->first, 0.875f) << "one step down at a time, never two";
        EXPECT_LT(seen.begin()->second, 6000 / 20) << "the tries lower cost few frames";
    }
}

TEST(RenderScale, AFixedScaleHoldsWhateverTheFrameTime) {
    RenderScale chooser;
    chooser.Fix(1.0f);
    Frames(chooser, 600, 1920, [](float) { return 0.100; });
    EXPECT_FLOAT_EQ(chooser.Current(), 1.0f);
    chooser.Fix(0.5f);
    Frames(chooser, 600, 1920, [](float) { return 0.001; });
    EXPECT_FLOAT_EQ(chooser.Current(), 0.5f);
    chooser.Fix(std::nullopt);
    Frames(chooser, 3000, 1920, [](float) { return 0.001; });
    EXPECT_FLOAT_EQ(chooser.Current(), 1.0f) << "chosen again once no longer fixed";
}

} // namespace
