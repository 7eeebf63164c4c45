/*
 * Gives a persistent host its shared services: creation registers them and keeps plain pointers,
 * and each update then steps the tick system.
 */
#include "common/core/CoreStartupManager.h"

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/core/TickSystem.h"
#include "common/input/InputSystem.h"
#include "engine/core/GameObject.h"

#include <memory>

namespace Assets::Common::Scripts::Components {

using Systems::DiContainer;

void CoreStartupManager::OnCreate() {
    UndDestroyableComponent::OnCreate();
    if (GetGameObject().GetName().empty()) return; // a duplicate on its way out
    RegisterDependencies();
    // Runs after the virtual call above, so listeners registered by a derived host are counted
    // too.
    tickSystem->UpdateRegistrations();
}

void CoreStartupManager::RegisterDependencies() {
    tickSystem = &DiContainer::RegisterInstance(std::make_shared<Systems::TickSystem>());
    messagingHub = &DiContainer::RegisterInstance(std::make_shared<Messaging::MessagingHub>());
    inputSystem = &DiContainer::RegisterInstance(std::make_shared<Systems::InputSystem>());
}

void CoreStartupManager::OnUpdate() {
    // Null on a duplicate, whose OnCreate returned before registering.
    if (tickSystem) tickSystem->Tick();
}

} // namespace Assets::Common::Scripts::Components
