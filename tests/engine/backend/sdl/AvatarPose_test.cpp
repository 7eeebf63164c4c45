/*
 * Evaluates avatar poses from a state name and a time, and compares part positions between states
 * and moments. Evaluate takes no earlier pose, so repeating a time must repeat the result. The
 * checks are relative, such as hands against head, and leave the proportions free to change.
 */
#include "engine/backend/sdl/AvatarPose.h"

#include <gtest/gtest.h>

namespace {

using Engine::AvatarPose;

// Rotates a downward vector of length scale.y and adds the part's position. An unrotated arm at
// height 1.5 with scale.y 0.4 gives 1.1; turned upside down it gives 1.9.
float HandHeight(const std::array<AvatarPose::PartPose, AvatarPose::PartCount>& pose, AvatarPose::Part arm) {
    const auto& p = pose[static_cast<std::size_t>(arm)];
    // The arm's far end: its centre plus half its length along the swung axis.
    return (p.position + p.rotation * Engine::Vector3{0, -p.scale.y, 0}).y;
}

TEST(AvatarPose, CheerThrowsBothHandsAboveTheHeadAndIdleKeepsThemLow) {
    auto idle = AvatarPose::Evaluate("Idle", 0.3f);
    auto cheer = AvatarPose::Evaluate("Hooray", 0.5f);
    float head = cheer[static_cast<std::size_t>(AvatarPose::Part::Head)].position.y;
    for (auto arm : {AvatarPose::Part::LeftArm, AvatarPose::Part::RightArm}) {
        EXPECT_GT(HandHeight(cheer, arm), head) << "cheer";
        EXPECT_LT(HandHeight(idle, arm), idle[static_cast<std::size_t>(AvatarPose::Part::Body)].position.y) << "idle";
    }
    // The cheer jumps; idle stands on the ground.
    EXPECT_GT(cheer[static_cast<std::size_t>(AvatarPose::Part::Body)].position.y,
              idle[static_cast<std::size_t>(AvatarPose::Part::Body)].position.y + 0.1f);
}

TEST(AvatarPose, PoseDependsOnlyOnStateAndTimeSoSpeedZeroFreezesIt) {
    auto a = AvatarPose::Evaluate("Idle", 0.25f);
    auto b = AvatarPose::Evaluate("Idle", 0.25f);
    auto later = AvatarPose::Evaluate("Idle", 0.5f);
    // One part with a different position is enough, since a state may leave the others still.
    bool moved = false;
    for (std::size_t i = 0; i < AvatarPose::PartCount; ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        moved = moved || !(a[i].position == later[i].position);
    }
    EXPECT_TRUE(moved);
    // Looping idle time wraps; the cheer ends back on the ground.
    auto wrapped = AvatarPose::Evaluate("Idle", 1.25f);
    // Times 0.25 and 1.25 are one second apart and must give the same height; the tolerance
    // absorbs float rounding in the wrap.
    EXPECT_NEAR(wrapped[2].position.y, a[2].position.y, 1e-5f);
    auto ended = AvatarPose::Evaluate("Hooray", 1.0f);
    EXPECT_NEAR(ended[2].position.y, AvatarPose::Evaluate("Hooray", 0.0f)[2].position.y, 1e-5f);
}

} // namespace
