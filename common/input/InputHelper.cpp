/*
 * Reads the frame's touches from the input layer and turns them into world points through the main
 * camera.
 */
#include "common/input/InputHelper.h"

#include "engine/render/Camera.h"

#include <stdexcept>

namespace Assets::Common::Scripts::Helpers {

namespace {
constexpr const char* NoMainCamera = "There is no main camera";
}

const std::vector<Engine::Touch>& InputHelper::GetTouches() { return Engine::Input::Current().Touches(); }

std::vector<Engine::Vector3> InputHelper::GetTouchesPositionsInWorld(float distanceFromCamera) {
    std::vector<Engine::Vector3> points;
    const auto& touches = GetTouches();
    // Returns before the camera lookup, so a scene without a main camera throws only while it is
    // touched.
    if (touches.empty()) return points;
    Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) throw std::logic_error(NoMainCamera);
    points.reserve(touches.size());
    // The distance goes in as z: a touch at (100, 200) with distance 5 converts the point (100,
    // 200, 5).
    for (const Engine::Touch& t : touches)
        points.push_back(camera->ScreenToWorldPoint({t.position.x, t.position.y, distanceFromCamera}));
    return points;
}

} // namespace Assets::Common::Scripts::Helpers
