#include "app/AvatarFigure.h"

#include <gtest/gtest.h>

namespace {

using App::AvatarFigure;
using Engine::PartTransform;

enum Part { LeftLeg, RightLeg, Body, LeftArm, RightArm, Head };

std::vector<PartTransform> Pose(const char* pose, float time) {
    Engine::PosedModel model(AvatarFigure::Poses(), {});
    model.MapState("Cheering", pose);
    std::vector<PartTransform> parts;
    model.Evaluate("Cheering", time, parts);
    return parts;
}

float HandHeight(const std::vector<PartTransform>& pose, Part arm) {
    const PartTransform& p = pose[arm];
    // The arm's far end: its centre plus half its length along the swung axis.
    return (p.position + p.rotation * Engine::Vector3{0, -p.scale.y, 0}).y;
}

TEST(AvatarFigure, CheerJumpsWithHandsAboveTheHeadThenLandsAndIdleKeepsThemLow) {
    auto idle = Pose(AvatarFigure::IdlePose, 0.3f);
    auto cheer = Pose(AvatarFigure::CheerPose, 0.5f);
    for (Part arm : {LeftArm, RightArm}) {
        EXPECT_GT(HandHeight(cheer, arm), cheer[Head].position.y) << "cheer";
        EXPECT_LT(HandHeight(idle, arm), idle[Body].position.y) << "idle";
    }
    EXPECT_GT(cheer[Body].position.y, idle[Body].position.y + 0.1f);
    EXPECT_NEAR(Pose(AvatarFigure::CheerPose, 1)[Body].position.y, Pose(AvatarFigure::CheerPose, 0)[Body].position.y,
                1e-5f);
    // Idle is a loop without a jump at its seam.
    EXPECT_NEAR(Pose(AvatarFigure::IdlePose, 0.999f)[Body].position.y, Pose(AvatarFigure::IdlePose, 0)[Body].position.y,
                1e-3f);
}

} // namespace
