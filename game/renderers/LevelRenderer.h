#pragma once

#include "common/CommonDeclarations.h"
#include "game/GameDeclarations.h"

namespace Assets::Scripts::Contexts {
struct LevelSubContext;
}

namespace Assets::Scripts::Renderers {

// The room renderer service. The game's one room is the leaderboard scene, which draws itself.
class LevelRenderer {
public:
    LevelRenderer(Contexts::ResourceContext& resourceContext,
                  Common::Scripts::Coroutines::CoroutineFactory& coroutineFactory);

    void RenderRoom(const Models::States::RoomState& roomState);

    Contexts::LevelSubContext& RoomSubContext() const { return *roomSubContext; }

private:
    Common::Scripts::Coroutines::CoroutineFactory* coroutineFactory;
    Contexts::LevelSubContext* roomSubContext;
};

} // namespace Assets::Scripts::Renderers
