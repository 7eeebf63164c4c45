#pragma once

#include <nlohmann/json.hpp>

namespace Engine {
class Runtime;
}

namespace App {

// The game's state as a run's trace ends with it: the count, the board around the player, the
// settings, the open windows and the music. Fields of services not registered yet are null; without
// a runtime (no session started yet) the scene's are empty too.
nlohmann::json EndSummary(Engine::Runtime* runtime);

} // namespace App
