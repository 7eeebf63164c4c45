#include "game/components/StartupManagerComponent.h"

#include "common/audio/AudioManager.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/core/SplashScreenComponent.h"
#include "common/core/TickSystem.h"
#include "common/input/BackButtonSystem.h"
#include "common/persistence/SettingsManager.h"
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

    auto& settingsManager = DiContainer::RegisterInstance(
        std::make_shared<Common::Scripts::Managers::SettingsManager<Models::GameSettings>>(*messagingHub));
    baseGameSettings = settingsManager.Load().get(); // the registry keeps the record alive

    auto found = Engine::Runtime::Current().ActiveScene().FindComponents<SettingsManagerComponent>();
    if (found.empty()) throw std::logic_error("The scene has no SettingsManagerComponent");
    DiContainer::RegisterInstance<SettingsManagerComponent>(*found.front());

    if (!resourceContext) throw std::logic_error("The host has no ResourceContext");
    DiContainer::RegisterInstance<Contexts::ResourceContext>(*resourceContext);
    roomRenderer = &DiContainer::RegisterInstance(
        std::make_shared<Renderers::LevelRenderer>(*resourceContext, *coroutineFactory));
    auto& modalManager = DiContainer::RegisterInstance(
        std::make_shared<Managers::ModalManager>(*resourceContext, *coroutineFactory, *messagingHub));
    backButtonSystem->Listeners.push_back(&modalManager);
}

void StartupManagerComponent::StartSequence() {
    auto chain = coroutineFactory->Create();
    Wait(*chain, SignInDelay);
    AddAction(*chain, [this] { SignIn(); });
    chain->Run();
}

void StartupManagerComponent::SignIn() {
    Sdk::GameServices::GameServicesPlatform::Active().Authenticate([this](bool success) {
        if (!success) {
            Models::Messages::ShowModalMessage message(ModalTypes::AuthorizationIsRequired);
            message.SuccessAction = [this] { StartSequence(); };
            messagingHub->Send(message);
            return;
        }
        OnSignedIn();
    });
}

void StartupManagerComponent::OnSignedIn() {
    messagingHub->Send(Models::Messages::CloseModalMessage(ModalTypes::AuthorizationIsRequired));
    messagingHub->Send(Models::Messages::PlayLoadingAnimationMessage());

    if (!audioPlayer) throw std::logic_error("The host has no audio source");
    audioManager = &DiContainer::RegisterInstance(std::make_shared<Common::Scripts::Managers::AudioManager>(
        *messagingHub, *audioPlayer, *coroutineFactory, resourceContext->Audio));
    if (baseGameSettings->IsSoundEnabled) audioManager->Play();

    if (splashScreenComponent) splashScreenComponent->Hide();

    auto& saveManager =
        DiContainer::RegisterInstance(std::make_shared<Managers::GameSaveManager>(resourceContext, *messagingHub));
    tickSystem->UpdateRegistrations();
    saveManager.Load([this](std::shared_ptr<GameState> state) { OnGameStateLoaded(std::move(state)); });
}

void StartupManagerComponent::OnGameStateLoaded(std::shared_ptr<GameState> state) {
    gameState = state.get();
    DiContainer::RegisterInstance<GameState>(state);
    DiContainer::RegisterInstance<Common::Scripts::Models::BaseGameState>(state);
    gameManager = &DiContainer::RegisterInstance(
        std::make_shared<Managers::GameManager>(*gameState, *messagingHub, *leaderboardManager, *coroutineFactory));
    gameManager->RefreshPlacement([this] { OnPlacementLoaded(); });
}

void StartupManagerComponent::OnPlacementLoaded() {
    InitializeComponents()->Run();
    auto chain = coroutineFactory->Create();
    Wait(*chain, PillarsStartDelay);
    AddAction(*chain, [this] { messagingHub->Send(Models::Messages::PlayPillarsStartAnimationMessage()); });
    chain->Run();
}

} // namespace Assets::Scripts::Components
