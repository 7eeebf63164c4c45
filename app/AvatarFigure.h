#pragma once

#include "engine/render/PosedModel.h"

#include <memory>

namespace App {

// The avatar as a posed model of the built-in meshes: a round-headed figure about 1.6 units tall,
// feet at the origin, facing +z (the scene turns it towards the camera). Materials by index:
// 0 shirt (body and arms), 1 skin (head and hands), 2 eyes, 3 the eyes' shine, 4 cheeks, 5 mouth,
// 6 hair, 7 trousers, 8 shoes. Poses:
//   Idle (the rest pose, looping): breathing, a slight sway and arm swing, a blink;
//   Cheer: a crouch, a jump with both arms thrown up and waving and the mouth open, a squashed
//   landing and a little rebound, back at rest at its end; stretched while it rises and falls.
struct AvatarFigure {
    static constexpr const char* IdlePose = "Idle";
    static constexpr const char* CheerPose = "Cheer";
    static constexpr int MaterialCount = 9;

    // Built once; every avatar shares it.
    static std::shared_ptr<const Engine::PoseSet> Poses();
};

} // namespace App
