#pragma once

#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"

#include <array>
#include <string_view>

namespace Engine {

// The avatar as parts of the built-in meshes, posed from its animator's state: about one unit
// tall, feet at the origin, facing −z (towards a camera that looks along +z).
//   idle (any state but the cheer): breathing and a slight arm swing over the state's loop;
//   "Hooray": a jump with both arms thrown up and waving;
// the pose follows the state's normalised time only, so an animator at speed 0 stands frozen.
class AvatarPose {
public:
    enum class Part { LeftLeg, RightLeg, Body, LeftArm, RightArm, Head, LeftEye, RightEye };
    static constexpr std::size_t PartCount = 8;

    struct PartPose {
        MeshKind mesh = MeshKind::Sphere;
        Vector3 position;  // of the part's centre, in avatar space
        Quaternion rotation;
        Vector3 scale{1, 1, 1};
        int material = 0;  // 0 body, 1 head, 2 eyes
    };

    static bool IsCheer(std::string_view stateName);
    // `normalizedTime` as the animator reports it (0 at entry, 1 at the end of one pass).
    static std::array<PartPose, PartCount> Evaluate(std::string_view stateName, float normalizedTime);
};

} // namespace Engine
