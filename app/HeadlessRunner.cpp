#include "app/HeadlessRunner.h"

#include "app/GameSession.h"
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
#include "game/components/PillarEntity.h"
#include "game/components/PillarsContainer.h"
#include "game/components/modals/GlimmerackBaseModal.h"
#include "game/managers/ModalManager.h"
#include "game/models/GameSettings.h"
#include "game/models/GameState.h"

#include <cstdio>
#include <memory>
#include <optional>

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
                modals.push_back(ModalTypeName(window->ModalType));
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
    GameSession::Options options;
    options.dataDir = commandLine.dataDir;
    options.profile = commandLine.profile;
    options.gameServiceUrl = commandLine.gameService;
    options.ads = ScenarioInput::AdOptions(scenario, false);
    // Headless frames outrun the network: each frame first waits for the requests in hand.
    options.waitForRequests = true;
    std::optional<GameSession> session;
    try {
        session.emplace(std::move(options));
    } catch (const SessionError& e) {
        std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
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

    int logObserver = 0;
    if (trace) {
        Engine::Log::SetStderrEnabled(false);
        logObserver = Engine::Log::AddObserver([&trace](Engine::LogLevel level, std::string_view text) {
            trace->Log(Engine::LogLevelName(level), text);
        });
        session->OnFrameStart([&] {
            const Engine::Clock& clock = session->Runtime().GetClock();
            trace->SetClock(clock.frameIndex, clock.gameTime);
        });
    }
    int status = 0;
    try {
        ScenarioInput::ApplyServiceFaults(scenario, session->GameServices());
    } catch (const std::exception& e) {
        // A player the backend refuses (a name too long for it): the scenario is at fault.
        std::fprintf(stderr, "brevantolmirade: invalid scenario: %s\n", e.what());
        status = 2;
    }
    std::optional<ScenarioInput> input;
    platform.SetInputScript([&input, &platform](std::uint64_t frame, Engine::Input& in) {
        if (!input) return;
        input->Poll(frame, in);
        platform.SetApplicationPaused(input->Paused());
    });

    if (status == 0) {
        try {
            Engine::Runtime& runtime = session->Start(platform);
            input.emplace(runtime, scenario);
            if (trace) {
                DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>().SetObserver(
                    [&trace](const Assets::Common::Scripts::Messaging::IHubMessage& message) {
                        trace->Message(message.GetClassName(), MessageFields(message));
                    });
            }
            const std::uint64_t frames = scenario.frames.value_or(DefaultFrames);
            for (std::uint64_t i = 0; i < frames; ++i) session->Frame();
            session->WaitForSaves();
            if (trace) trace->End(EndSummary(runtime));
        } catch (const std::exception& e) {
            Engine::Log::Exception(e.what());
            std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
            status = 1;
        }
    }
    if (trace) {
        // The end line stays the last one.
        Engine::Log::RemoveObserver(logObserver);
        Engine::Log::SetStderrEnabled(true);
        if (DiContainer::IsRegistered<Assets::Common::Scripts::Messaging::MessagingHub>())
            DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>().SetObserver(nullptr);
        trace.reset();
    }
    session->Stop();
    return status;
}

} // namespace App
