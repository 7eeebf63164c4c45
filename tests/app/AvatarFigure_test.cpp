/*
 * Checks the figure's idle and cheer animations by sampling them at chosen times and comparing
 * where the body parts are and how they are scaled. Pose evaluates one animation at one time into
 * a list of part transforms, which the tests index by Part. HandHeight and Tallness reduce such a
 * list to a single number. Most checks compare two samples or two parts, so they hold for the
 * shape of the movement rather than for exact coordinates.
 */
#include "app/AvatarFigure.h"

#include <gtest/gtest.h>

namespace {

using App::AvatarFigure;
using Engine::PartTransform;

// The values index the transforms that Evaluate fills in, so their order must match the order of
// the model's parts.
enum Part { LeftLeg, RightLeg, Body, LeftArm, RightArm, Head, LeftEye, RightEye, LeftShine, RightShine, Mouth };

// The state name is just a key that MapState ties to the wanted pose. Each call builds its own
// model, so no sample depends on an earlier one.
std::vector<PartTransform> Pose(const char* pose, float time) {
    Engine::PosedModel model(AvatarFigure::Poses(), {});
    model.MapState("Cheering", pose);
    std::vector<PartTransform> parts;
    model.Evaluate("Cheering", time, parts);
    return parts;
}

// With the centre at height 1 and scale.y 0.3, an arm hanging straight down has its hand at 0.7,
// and one turned straight up at 1.3.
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

// Height over width: above the rest pose's when stretched, below it when squashed.
float Tallness(const std::vector<PartTransform>& pose) { return pose[Body].scale.y / pose[Body].scale.x; }

TEST(AvatarFigure, CheerCrouchesStretchesInTheAirSquashesOnLandingAndEndsAtRest) {
    const float rest = Tallness(Pose(AvatarFigure::CheerPose, 0));
    struct Moment {
        float time;
        int squash; // -1 squashed, 0 at rest, 1 stretched
        const char* what;
    };
    // The times follow the order of the jump; moving a phase of the animation means moving its
    // time here.
    for (Moment m : {Moment{0.08f, -1, "crouch"}, Moment{0.2f, 1, "take-off"}, Moment{0.66f, 1, "fall"},
                     Moment{0.77f, -1, "landing"}, Moment{1.0f, 0, "end"}}) {
        const float tallness = Tallness(Pose(AvatarFigure::CheerPose, m.time));
        // One comparison serves both directions: with a rest value of 2, a stretched figure must
        // be above 2.1, and a squashed one must not be above 1.9.
        if (m.squash == 0) EXPECT_NEAR(tallness, rest, 1e-4f) << m.what;
        else EXPECT_EQ(tallness > rest * (1 + 0.05f * static_cast<float>(m.squash)), m.squash > 0) << m.what;
    }
    // Squashed, the figure keeps its volume: wider as much as it is lower.
    auto crouch = Pose(AvatarFigure::CheerPose, 0.08f), start = Pose(AvatarFigure::CheerPose, 0);
    EXPECT_GT(crouch[Body].scale.x, start[Body].scale.x);
    EXPECT_LT(crouch[Head].position.y, start[Head].position.y);
    EXPECT_GT(Pose(AvatarFigure::CheerPose, 0.5f)[Mouth].scale.y, 1.5f * start[Mouth].scale.y) << "cheering mouth";
}

TEST(AvatarFigure, TheFaceLooksForwardAndTheEyesBlinkInTheIdleLoop) {
    auto idle = Pose(AvatarFigure::IdlePose, 0.2f);
    for (Part p : {LeftEye, RightEye, LeftShine, RightShine, Mouth})
        EXPECT_GT(idle[p].position.z, idle[Head].position.z + 0.15f) << p << " sits on the face, at +z";
    // The eye's height at the blink is measured against the open eye at 0.2, sampled above.
    EXPECT_LT(Pose(AvatarFigure::IdlePose, 0.48f)[LeftEye].scale.y, 0.5f * idle[LeftEye].scale.y) << "blink";
}

} // namespace
