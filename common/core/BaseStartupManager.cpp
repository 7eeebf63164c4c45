#include "common/core/BaseStartupManager.h"

#include "common/coroutines/CoroutineFactory.h"
#include "common/core/DiContainer.h"
#include "common/core/IInitializable.h"
#include "common/core/MessagingHub.h"
#include "common/core/SplashScreenComponent.h"
#include "common/core/TickSystem.h"
#include "common/input/BackButtonSystem.h"
#include "common/input/InputSystem.h"
#include "common/localization/LocalizationManager.h"
#include "common/services/IAdsSettingsProvider.h"
#include "common/services/IronSourceManager.h"
#include "common/services/LeaderboardManager.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "sdk/gameservices/GameServicesPlatform.h"

#include <stdexcept>

namespace Assets::Common::Scripts::Components {

using Systems::DiContainer;

// The game's advertising policy: banners and interstitials are off until play has begun, and on
// from then on. Rewarded videos are the player's own choice and never held back.
class BaseStartupManager::AdSettingsProvider : public Tolvenark::Integration::IronSources::IAdsSettingsProvider {
public:
    bool AdDisabled() const override { return !playing; }
    bool playing = false;
};

// Hosts the chains of the active scene's components; it goes, and they end, with that scene.
class BaseStartupManager::SceneRoutines final : public Engine::Component {
public:
    static constexpr const char* ObjectName = "SceneRoutines";
};

void BaseStartupManager::OnCreate() {
    // The base call comes first because its persistence check decides whether this object stays. A
    // duplicate must return before Initialize: registering the services a second time without
    // replace would throw.
    UndDestroyableComponent::OnCreate();
    if (GetGameObject().GetName().empty()) return; // a duplicate on its way out
    OnHostCreated();
    Initialize();
}

void BaseStartupManager::OnHostCreated() {
    if (splashScreenComponent) splashScreenComponent->Show();
}

void BaseStartupManager::Initialize() {
    PreparePlatform();
    RegisterDependencies();
    SetUpAdvertising();
    // Comes last so that the registrations made above are already in place. The pointer is set by
    // RegisterDependencies, so an override of that method has to call the base part.
    tickSystem->UpdateRegistrations();
}

void BaseStartupManager::PreparePlatform() {
    Engine::Application::SetSleepTimeout(Engine::Application::NeverSleep);
    if (!gameServices) return; // a host without a game service: sign-in is never reached
    Sdk::GameServices::ClientConfiguration configuration;
    configuration.EnableSavedGames = true;
    gameServices->Initialize(configuration);
    Sdk::GameServices::GameServicesPlatform::Activate(gameServices);
}

void BaseStartupManager::RegisterDependencies() {
    // Kept out of the container: the registered CoroutineFactory is the scene's, and the container
    // holds one instance per type.
    hostRoutines = std::make_shared<Coroutines::CoroutineFactory>(*this);
    coroutineFactory = hostRoutines.get();
    RegisterSceneRoutines(false);
    tickSystem = &DiContainer::RegisterInstance(std::make_shared<Systems::TickSystem>());
    // The hub must precede the leaderboard manager, which is built with a reference to it.
    // DiContainer::Clear releases newest first, so the manager also goes before the hub.
    messagingHub = &DiContainer::RegisterInstance(std::make_shared<Messaging::MessagingHub>());
    leaderboardManager = &DiContainer::RegisterInstance(std::make_shared<Managers::LeaderboardManager>(*messagingHub));
    DiContainer::RegisterInstance(std::make_shared<Systems::InputSystem>());
    DiContainer::RegisterInstance(std::make_shared<Managers::LocalizationManager>());
    backButtonSystem = &DiContainer::RegisterInstance(std::make_shared<Systems::BackButtonSystem>());
}

void BaseStartupManager::SetUpAdvertising() {
    if (!ironSourceManager) return;
    adSettingsProvider = std::make_shared<AdSettingsProvider>();
    ironSourceManager->Initialize(adSettingsProvider);
    DiContainer::RegisterInstance<Tolvenark::Integration::IronSources::IronSourceManager>(*ironSourceManager);
}

void BaseStartupManager::AllowAdvertising() {
    if (adSettingsProvider) adSettingsProvider->playing = true;
}

void BaseStartupManager::RegisterSceneRoutines(bool replace) {
    Engine::GameObject& object = Engine::Runtime::Current().ActiveScene().CreateObject(SceneRoutines::ObjectName);
    DiContainer::RegisterInstance(std::make_shared<Coroutines::CoroutineFactory>(object.AddComponent<SceneRoutines>()),
                                  replace);
}

Coroutines::BuilderPtr BaseStartupManager::InitializeComponents() {
    // The pointer doubles as the sign that RegisterDependencies has run.
    if (!coroutineFactory) throw std::logic_error("InitializeComponents before the host registered its services");
    // The initialisation routines belong to the scene's components: they end with the scene.
    auto builder = DiContainer::Resolve<Coroutines::CoroutineFactory>().Create();
    // The search happens now, so a component added to the scene later gets no step. Running the
    // builder is left to the caller.
    for (auto* initializable : Engine::Runtime::Current().ActiveScene().FindComponents<Contracts::IInitializable>())
        builder->Add([initializable] { return initializable->Initialize(); });
    return builder;
}

void BaseStartupManager::OnSceneCopyArrived(UndDestroyableComponent& sceneCopy) {
    // The copy is of this exact type: the persistence check compares dynamic types.
    AdoptScene(static_cast<BaseStartupManager&>(sceneCopy));
}

// The copy is about to go, so its references are taken over here. An override should call this
// base part. The replaced factory is released by the container, so a reference obtained from
// Resolve must not be kept across a scene load.
void BaseStartupManager::AdoptScene(BaseStartupManager& sceneCopy) {
    splashScreenComponent = sceneCopy.splashScreenComponent;
    RegisterSceneRoutines(true); // the old scene's routine host went with it
}

void BaseStartupManager::OnUpdate() {
    // Null until RegisterDependencies has run, and it stays null in a duplicate host.
    if (tickSystem) tickSystem->Tick();
}

} // namespace Assets::Common::Scripts::Components
