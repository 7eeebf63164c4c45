/*
 * Subscribes and finds the animator, then waits for the next frame.
 */
#include "game/components/BottomButtons.h"

namespace Assets::Scripts::Components {

Engine::Routine BottomButtons::InitializeRoutine() {
    InitializeOpening();
    co_await Engine::NextFrame{};
}

} // namespace Assets::Scripts::Components
