#pragma once

namespace Assets::Common::Scripts::Coroutines {
class CoroutineFactory;
}
namespace Assets::Scripts::Contexts {
class ResourceContext;
struct LevelSubContext;
}
namespace Assets::Scripts::Models::States {
class RoomState;
}

namespace Assets::Scripts::Renderers {

// The room renderer service. The game's one room is the leaderboard scene, which draws itself.
class LevelRenderer {
public:
    LevelRenderer(Contexts::ResourceContext& resourceContext, Common::Scripts::Coroutines::CoroutineFactory& coroutineFactory);

    void RenderRoom(const Models::States::RoomState& roomState);

    Contexts::LevelSubContext& RoomSubContext() const { return *roomSubContext; }

private:
    Common::Scripts::Coroutines::CoroutineFactory* coroutineFactory;
    Contexts::LevelSubContext* roomSubContext;
};

} // namespace Assets::Scripts::Renderers
