/*
 * Registers the game's services, then drives the start as a chain of callbacks: a delay, sign-in,
 * save load, placement refresh and the scene's opening. The phase field records how far this has
 * come. A scene load enters through AdoptScene, which swaps the scene-bound registrations and
 * reads phase to bring the new scene to the same point. Chains that belong to a scene run on the
 * factory resolved from the container, while the delay before sign-in runs on the coroutineFactory
 * member.
 */
#include "game/components/StartupManagerComponent.h"

#include "common/audio/AudioManager.h"
#include "common/audio/SoundEffectsManager.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/core/SplashScreenComponent.h"
#include "common/core/TickSystem.h"
#include "common/input/BackButtonSystem.h"
#include "common/persistence/SettingsManager.h"
#include "common/services/IronSourceManager.h"
#include "engine/core/Runtime.h"
#include "game/components/SettingsManagerComponent.h"
#include "game/contexts/ResourceContext.h"
#include "game/managers/GameManager.h"
#include "game/managers/GameSaveManager.h"
#include "game/managers/ModalManager.h"
#include "game/messages/CloseModalMessage.h"
#include "game/messages/PlayLoadingAnimationMessage.h"
#include "game/messages/PlayPillarsStartAnimationMessage.h"
#include "game/messages/ShowModalMessage.h"
#include "game/models/GameSettings.h"
#include "game/models/GameState.h"
#include "game/renderers/LevelRenderer.h"
#include "sdk/gameservices/GameServicesPlatform.h"

#include <stdexcept>

namespace Assets::Scripts::Components {

using namespace Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;
using Common::Scripts::Systems::DiContainer;
using Constants::ModalTypes;
using Models::States::GameState;

void StartupManagerComponent::RegisterDependencies() {
    BaseStartupManager::RegisterDependencies();

    // Must precede OnSignedIn, which reads baseGameSettings without a null check to decide whether
    // the music plays.
    auto& settingsManager = DiContainer::RegisterInstance(
        std::make_shared<Common::Scripts::Managers::SettingsManager<Models::GameSettings>>(*messagingHub));
    baseGameSettings = settingsManager.Load().get(); // the registry keeps the record alive

    // Comes before the window manager and the sound effects, as both dereference resourceContext
    // and this call throws when it is null.
    RegisterSceneObjects(false);
    // Windows belong to the scene: their chains run on its factory and end with it.
    auto& modalManager = DiContainer::RegisterInstance(std::make_shared<Managers::ModalManager>(
        *resourceContext, DiContainer::Resolve<Common::Scripts::Coroutines::CoroutineFactory>(), *messagingHub));
    backButtonSystem->Listeners.push_back(&modalManager);

    // From the first frame: the sign-in window is heard too. The music ducks under a video.
    auto& effects = DiContainer::RegisterInstance(std::make_shared<Common::Scripts::Managers::SoundEffectsManager>(
        effectVoices, audioPlayer, resourceContext->SoundEffects));
    if (ironSourceManager) effects.DuckWhile([ads = ironSourceManager] { return ads->AdIsShowing(); });
}

// Runs with replace false at registration and true for each adopted scene, so the container then
// hands out the new scene's objects. If the scene holds several SettingsManagerComponent objects,
// the first one found is used.
void StartupManagerComponent::RegisterSceneObjects(bool replace) {
    auto found = Engine::Runtime::Current().ActiveScene().FindComponents<SettingsManagerComponent>();
    if (found.empty()) throw std::logic_error("The scene has no SettingsManagerComponent");
    DiContainer::RegisterInstance<SettingsManagerComponent>(*found.front(), replace);

    if (!resourceContext) throw std::logic_error("The host has no ResourceContext");
    DiContainer::RegisterInstance<Contexts::ResourceContext>(*resourceContext, replace);
    roomRenderer = &DiContainer::RegisterInstance(
        std::make_shared<Renderers::LevelRenderer>(*resourceContext, *coroutineFactory), replace);
}

void StartupManagerComponent::AdoptScene(Common::Scripts::Components::BaseStartupManager& sceneCopy) {
    BaseStartupManager::AdoptScene(sceneCopy);
    // Taken over before RegisterSceneObjects and Rebind, which both read the member; in the other
    // order they would be given the old scene's resources.
    resourceContext = static_cast<StartupManagerComponent&>(sceneCopy).resourceContext;
    RegisterSceneObjects(true);
    DiContainer::Resolve<Managers::ModalManager>().Rebind(
        *resourceContext, DiContainer::Resolve<Common::Scripts::Coroutines::CoroutineFactory>());

    switch (phase) {
    // No second sign-in is started here: the pending callback captures this host, not a scene
    // object, and will carry the sequence on.
    case Phase::SigningIn:
        // The sign-in under way answers into the new scene.
        if (splashScreenComponent) splashScreenComponent->Show();
        return;
    case Phase::SignInFailed:
        // Its window went with the old scene: try again, which shows a new one if it fails.
        if (splashScreenComponent) splashScreenComponent->Show();
        StartSequence();
        return;
    case Phase::Loading:
    case Phase::Playing: break;
    }
    if (splashScreenComponent) splashScreenComponent->Hide();
    // The new scene's subscribers join when they first become active, at the next frame's start.
    // On the scene's factory: a further load before then ends this chain and starts its own.
    auto chain = DiContainer::Resolve<Common::Scripts::Coroutines::CoroutineFactory>().Create();
    Wait(*chain, 0);
    AddAction(*chain, [this] {
        messagingHub->Send(Models::Messages::PlayLoadingAnimationMessage());
        // In Loading the scene gets the loading animation alone, since OnPlacementLoaded has yet
        // to open it. In Playing that step is already past, so the opening has to be repeated for
        // the new scene.
        if (phase == Phase::Playing) StartScene();
    });
    chain->Run();
}

// Also the retry path, so a retry waits SignInDelay again: pressed at 10 s, it asks for sign-in at
// 11 s. Setting phase at once makes a scene load during that second count as signing in, not as
// failed.
void StartupManagerComponent::StartSequence() {
    phase = Phase::SigningIn;
    auto chain = coroutineFactory->Create();
    Wait(*chain, SignInDelay);
    AddAction(*chain, [this] { SignIn(); });
    chain->Run();
}

void StartupManagerComponent::SignIn() {
    Sdk::GameServices::GameServicesPlatform::Active().Authenticate([this](bool success) {
        if (!success) {
            // Set before the window is requested, so a scene load that removes the window finds
            // SignInFailed and restarts the sequence.
            phase = Phase::SignInFailed;
            Models::Messages::ShowModalMessage message(ModalTypes::AuthorizationIsRequired);
            message.SuccessAction = [this] { StartSequence(); };
            messagingHub->Send(message);
            return;
        }
        OnSignedIn();
    });
}

void StartupManagerComponent::OnSignedIn() {
    phase = Phase::Loading;
    // Sent on a first-time success too, when no sign-in window was opened.
    messagingHub->Send(Models::Messages::CloseModalMessage(ModalTypes::AuthorizationIsRequired));
    messagingHub->Send(Models::Messages::PlayLoadingAnimationMessage());

    if (!audioPlayer) throw std::logic_error("The host has no audio source");
    // Created only after sign-in, so audioManager stays null until then and its users must check
    // it.
    audioManager = &DiContainer::RegisterInstance(std::make_shared<Common::Scripts::Managers::AudioManager>(
        *messagingHub, *audioPlayer, *coroutineFactory, resourceContext->Audio));
    if (baseGameSettings->IsSoundEnabled) audioManager->Play();

    if (splashScreenComponent) splashScreenComponent->Hide();

    auto& saveManager = DiContainer::RegisterInstance(
        std::make_shared<Managers::GameSaveManager>(resourceContext, *messagingHub, saveFileName));
    // Runs after the save manager is registered and before its load begins.
    tickSystem->UpdateRegistrations();
    saveManager.Load([this](std::shared_ptr<GameState> state) { OnGameStateLoaded(std::move(state)); });
}

// Expects a non-null state, as it is dereferenced for the game manager. The raw gameState pointer
// stays valid through the shared ownership handed to the container.
void StartupManagerComponent::OnGameStateLoaded(std::shared_ptr<GameState> state) {
    gameState = state.get();
    // One object under two types: code resolving the base type sees the same state as code
    // resolving GameState.
    DiContainer::RegisterInstance<GameState>(state);
    DiContainer::RegisterInstance<Common::Scripts::Models::BaseGameState>(state);
    gameManager = &DiContainer::RegisterInstance(
        std::make_shared<Managers::GameManager>(*gameState, *messagingHub, *leaderboardManager, *coroutineFactory));
    gameManager->RefreshPlacement([this] { OnPlacementLoaded(); });
}

void StartupManagerComponent::OnPlacementLoaded() {
    // From here a scene load repeats StartScene but not AllowAdvertising, which belongs to the
    // one-time start.
    phase = Phase::Playing;
    AllowAdvertising();
    StartScene();
}

void StartupManagerComponent::StartScene() {
    InitializeComponents()->Run();
    // The scene's chain: a load before the pillars start ends it, and the new scene starts its own.
    auto chain = DiContainer::Resolve<Common::Scripts::Coroutines::CoroutineFactory>().Create();
    // Counted from the start of the initialisation routines, not their end: if they take 2 s, the
    // pillars message still goes out at 1.5 s.
    Wait(*chain, PillarsStartDelay);
    AddAction(*chain, [this] { messagingHub->Send(Models::Messages::PlayPillarsStartAnimationMessage()); });
    chain->Run();
}

void StartupManagerComponent::OnApplicationPause(bool paused) {
    // A pause can arrive before sign-in has finished, when there is no music to hold.
    if (audioManager) audioManager->OnApplicationPause(paused);
}

} // namespace Assets::Scripts::Components
