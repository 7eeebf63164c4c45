#include "app/HeadlessRunner.h"

#include "app/AssetFolder.h"
#include "app/MessageFields.h"
#include "app/ScenarioInput.h"
#include "app/StartScene.h"
#include "app/TraceWriter.h"
#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "engine/audio/AudioSource.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/WorkerPool.h"
#include "game/components/PillarEntity.h"
#include "game/components/PillarsContainer.h"
#include "game/components/modals/GlimmerackBaseModal.h"
#include "game/managers/GameManager.h"
#include "game/managers/ModalManager.h"
#include "game/models/GameSettings.h"
#include "game/models/GameState.h"
#include "sdk/ads/AdsPlatform.h"
#include "sdk/ads/HouseAdsSdk.h"
#include "sdk/gameservices/GameServicesBackends.h"
#include "sdk/gameservices/GameServicesPlatform.h"
#include "sdk/gameservices/NetworkGameServices.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

namespace App {

namespace {

using nlohmann::json;
using Assets::Common::Scripts::Systems::DiContainer;

constexpr std::uint64_t DefaultFrames = 600;

json EndSummary(Engine::Runtime& runtime) {
    using Assets::Scripts::Models::States::GameState;
    json end;
    if (DiContainer::IsRegistered<GameState>()) {
        const auto& room = DiContainer::Resolve<GameState>().RoomState;
        end["AdsWatchedCount"] = room.AdsWatchedCount;
        end["CurrentUsersCount"] = room.CurrentUsersCount;
        end["PlayerScore"] = room.PlayerScore ? json{{"rank", room.PlayerScore->Rank}, {"value", room.PlayerScore->Value}}
                                              : json(nullptr);
    } else {
        end["AdsWatchedCount"] = nullptr;
        end["CurrentUsersCount"] = nullptr;
        end["PlayerScore"] = nullptr;
    }
    if (DiContainer::IsRegistered<Assets::Scripts::Models::GameSettings>()) {
        const auto& settings = DiContainer::Resolve<Assets::Scripts::Models::GameSettings>();
        end["Language"] = LanguageName(settings.Language);
        end["IsSoundEnabled"] = settings.IsSoundEnabled;
    }
    json pillars = json::array();
    json avatarPillar = nullptr;
    auto containers = runtime.ActiveScene().FindComponents<Assets::Scripts::Components::PillarsContainer>();
    if (!containers.empty()) {
        for (auto* pillar : containers.front()->pillars) pillars.push_back(pillar->Rank());
        if (auto index = containers.front()->PlayerPillarIndex()) avatarPillar = *index;
    }
    end["pillars"] = pillars;
    end["avatarPillar"] = avatarPillar;
    json modals = json::array();
    if (DiContainer::IsRegistered<Assets::Scripts::Managers::ModalManager>()) {
        for (auto* modal : DiContainer::Resolve<Assets::Scripts::Managers::ModalManager>().OpenedModals())
            if (auto* window = dynamic_cast<Assets::Scripts::Components::GlimmerackBaseModal*>(modal))
                modals.push_back(ModalTypeName(static_cast<int>(window->ModalType)));
    }
    end["openModals"] = modals;
    json music = nullptr;
    if (auto* host = runtime.PersistentScene().Find(StartSceneNames::Host)) {
        if (auto* source = host->GetComponent<Engine::AudioSource>()) {
            music = {{"playing", source->IsPlaying()},
                     {"clip", source->Clip() ? json(source->Clip()->Name()) : json(nullptr)},
                     {"volume", source->Volume()}};
        }
    }
    end["music"] = music;
    return end;
}

} // namespace

int RunHeadless(const CommandLine& commandLine, const HeadlessScenario& scenario) {
    std::error_code error;
    std::filesystem::create_directories(commandLine.dataDir, error);
    if (error) {
        std::fprintf(stderr, "brevantolmirade: cannot use the data folder %s: %s\n", commandLine.dataDir.c_str(),
                     error.message().c_str());
        return 2;
    }
    std::unique_ptr<TraceWriter> trace;
    if (commandLine.trace) {
        try {
            trace = std::make_unique<TraceWriter>(*commandLine.trace);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
            return 2;
        }
    }

    Engine::NullPlatform platform(static_cast<float>(scenario.dt), commandLine.dataDir, scenario.deviceLanguage);
    platform.SetScreenSize(scenario.screenWidth, scenario.screenHeight);
    Engine::Runtime runtime(platform);
    runtime.GetResources().SetAssetRoot(AssetFolder());

    int logObserver = 0;
    if (trace) {
        Engine::Log::SetStderrEnabled(false);
        logObserver = Engine::Log::AddObserver([&trace](Engine::LogLevel level, std::string_view text) {
            trace->Log(Engine::LogLevelName(level), text);
        });
    }

    // The platform SDKs: the game service the command line chose (the embedded one in the data folder
    // unless --game-service names a network service), and local house ads.
    std::shared_ptr<Sdk::GameServices::IGameServices> services;
    try {
        services = Sdk::GameServices::GameServicesBackends::Create(commandLine.gameService, commandLine.dataDir,
                                                                   commandLine.profile);
    } catch (const std::exception& e) {
        if (trace) {
            Engine::Log::RemoveObserver(logObserver);
            Engine::Log::SetStderrEnabled(true);
        }
        std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
        return 2;
    }
    ScenarioInput::ApplyServiceFaults(scenario, *services);
    auto ads = std::make_shared<Sdk::Ads::HouseAdsSdk>(ScenarioInput::AdOptions(scenario, false));
    Sdk::Ads::AdsPlatform::Activate(ads);

    const float dt = static_cast<float>(scenario.dt);
    // Headless frames outrun the network: each frame first waits for the requests in hand, so a run
    // plays the same whatever the latency.
    auto* network = dynamic_cast<Sdk::GameServices::NetworkGameServices*>(services.get());
    runtime.AddFrameStartHook([&] {
        if (trace) trace->SetClock(runtime.GetClock().frameIndex, runtime.GetClock().gameTime);
        if (network) network->WaitIdle(std::chrono::seconds(10));
        services->Pump();
        ads->Advance(dt);
    });
    ScenarioInput input(runtime, scenario);
    platform.SetInputScript([&input](std::uint64_t frame, Engine::Input& in) { input.Poll(frame, in); });

    runtime.RegisterScene(0, "Start", [&services](Engine::Scene& scene) { BuildStartScene(scene, {services}); });
    int status = 0;
    try {
        runtime.LoadScene(0);
        if (trace) {
            DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>().SetObserver(
                [&trace](const Assets::Common::Scripts::Messaging::IHubMessage& message) {
                    trace->Message(message.GetClassName(), MessageFields(message));
                });
        }
        const std::uint64_t frames = scenario.frames.value_or(DefaultFrames);
        for (std::uint64_t i = 0; i < frames; ++i) runtime.Frame();
        // Saves are written on a worker: let them land before the process ends.
        Engine::WorkerPool::Shared().WaitIdle();
        if (trace) trace->End(EndSummary(runtime));
    } catch (const std::exception& e) {
        Engine::Log::Exception(e.what());
        std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
        status = 1;
    }
    if (trace) {
        // The end line stays the last one.
        Engine::Log::RemoveObserver(logObserver);
        Engine::Log::SetStderrEnabled(true);
        if (DiContainer::IsRegistered<Assets::Common::Scripts::Messaging::MessagingHub>())
            DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>().SetObserver(nullptr);
        trace.reset();
    }
    // Scene objects first (they leave the hub), then the services, then the runtime itself.
    runtime.DestroyAllObjects();
    DiContainer::Clear();
    Sdk::Ads::AdsPlatform::Deactivate();
    Sdk::GameServices::GameServicesPlatform::Deactivate();
    return status;
}

} // namespace App
