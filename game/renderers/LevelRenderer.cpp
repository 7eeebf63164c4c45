/*
 * Keeps non-owning pointers to the coroutine factory and the room sub-context, so both must
 * outlive the renderer; rendering a room does nothing.
 */
#include "game/renderers/LevelRenderer.h"

#include "game/contexts/ResourceContext.h"

namespace Assets::Scripts::Renderers {

LevelRenderer::LevelRenderer(Contexts::ResourceContext& resourceContext,
                             Common::Scripts::Coroutines::CoroutineFactory& factory)
    : coroutineFactory(&factory), roomSubContext(&resourceContext.RoomSubContext) {}

void LevelRenderer::RenderRoom(const Models::States::RoomState&) {}

} // namespace Assets::Scripts::Renderers
