#pragma once

#include "engine/render/PosedModel.h"

#include <memory>

namespace App {

// The avatar as a posed model of the built-in meshes: about one unit tall, feet at the origin,
// facing −z (towards a camera that looks along +z). Parts use three materials: 0 body, 1 head,
// 2 eyes. Poses:
//   Idle (the rest pose, looping): breathing and a slight arm swing;
//   Cheer: a jump with both arms thrown up and waving, back on the ground at its end.
struct AvatarFigure {
    static constexpr const char* IdlePose = "Idle";
    static constexpr const char* CheerPose = "Cheer";

    // Built once; every avatar shares it.
    static std::shared_ptr<const Engine::PoseSet> Poses();
};

} // namespace App
