#pragma once

namespace Engine {
class Scene;
}

namespace TapCube {

// The objects a driver or a test looks up.
inline constexpr const char* CubeName = "Cube";
inline constexpr const char* ButtonName = "TapButton";

// The one scene: the common host, a camera on a spinning cube, and a button under it that shows
// and counts its taps.
void BuildScene(Engine::Scene& scene);

} // namespace TapCube
