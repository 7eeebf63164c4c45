#include "common/core/BaseStartupManager.h"

#include "common/coroutines/CoroutineFactory.h"
#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/core/TickSystem.h"
#include "engine/core/GameObject.h"

namespace Assets::Common::Scripts::Components {

using Systems::DiContainer;

void BaseStartupManager::OnCreate() {
    UndDestroyableComponent::OnCreate();
    if (GetGameObject().GetName().empty()) return; // a duplicate on its way out
    OnHostCreated();
    Initialize();
}

void BaseStartupManager::Initialize() {
    PreparePlatform();
    RegisterDependencies();
    SetUpAdvertising();
    tickSystem->UpdateRegistrations();
}

void BaseStartupManager::RegisterDependencies() {
    coroutineFactory =
        &DiContainer::RegisterInstance<Coroutines::CoroutineFactory>(std::make_shared<Coroutines::CoroutineFactory>(*this));
    tickSystem = &DiContainer::RegisterInstance<Systems::TickSystem>(std::make_shared<Systems::TickSystem>());
    messagingHub =
        &DiContainer::RegisterInstance<Messaging::MessagingHub>(std::make_shared<Messaging::MessagingHub>());
}

void BaseStartupManager::OnUpdate() {
    if (tickSystem) tickSystem->Tick();
}

} // namespace Assets::Common::Scripts::Components
