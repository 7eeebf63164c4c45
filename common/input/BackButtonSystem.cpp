/*
 * Polls the back key on each tick and asks the listeners in list order, stopping at the first that
 * returns true.
 */
#include "common/input/BackButtonSystem.h"

#include "engine/input/Input.h"

namespace Assets::Common::Scripts::Systems {

void BackButtonSystem::TickWithInterval() {
    if (!Engine::Input::Current().GetKeyDown(Engine::Input::BackKeyCode)) return;
    for (Contracts::IBackButtonListener* listener : Listeners)
        if (listener->ProcessBackButton()) return;
}

} // namespace Assets::Common::Scripts::Systems
