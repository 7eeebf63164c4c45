#pragma once

// The game's state, context and managers, declared for the headers that hold them by pointer or
// reference.

namespace Assets::Scripts::Contexts {
class ResourceContext;
}
namespace Assets::Scripts::Managers {
class GameManager;
}
namespace Assets::Scripts::Models::States {
class GameState;
class RoomState;
} // namespace Assets::Scripts::Models::States
namespace Assets::Scripts::Renderers {
class LevelRenderer;
}
