#include "app/ScenarioInput.h"

#include "common/core/LoadingManager.h"
#include "common/ui/IEnumerableExtensions.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/managers/GameManager.h"
#include "sdk/ads/HouseAdsSdk.h"
#include "sdk/gameservices/IGameServicesBackend.h"

#include <cmath>
#include <optional>
#include <string>

namespace App {

namespace {

// Depth first, parents before children. An inactive object ends the descent, so nothing beneath it
// can be found.
void Collect(Engine::GameObject& object, const std::string& name, std::vector<Engine::GameObject*>& out) {
    if (!object.ActiveInHierarchy()) return;
    if (object.GetName() == name) out.push_back(&object);
    for (auto& child : object.Children()) Collect(*child, name, out);
}

// The last interface element of that name drawn, else the first scene object through the camera.
std::optional<Engine::Vector2> ScreenCentreOf(Engine::Runtime& runtime, const std::string& name) {
    std::vector<Engine::GameObject*> found;
    // The persistent scene is gathered first, so the backward walk below prefers a match in the
    // active scene.
    for (Engine::Scene* scene : {&runtime.PersistentScene(), &runtime.ActiveScene()})
        for (auto& root : scene->Roots()) Collect(*root, name, found);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        auto* rect = (*it)->GetComponent<Engine::RectTransform>();
        if (!rect) continue;
        auto corners = rect->WorldCorners();
        // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre even of a
        // rotated rectangle: (100, 200) and (300, 280) give (200, 240).
        return Engine::Vector2{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    }
    // Reached only when no match has a RectTransform; the position then needs a main camera to
    // become a screen point.
    if (found.empty()) return std::nullopt;
    Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) return std::nullopt;
    Engine::Vector3 p = camera->WorldToScreenPoint(found.front()->GetTransform().Position());
    return Engine::Vector2{p.x, p.y};
}

} // namespace

// Meant to be called with rising frame numbers. Events of frames already passed are skipped for
// good, not delivered late.
void ScenarioInput::Poll(std::uint64_t frame, Engine::Input& input) {
    // Ends go in before new events, because all taps share one finger: a tap on the very next
    // frame must begin after the previous one has ended.
    for (const Engine::Touch& ending : endingTaps) input.AddTouch(ending);
    endingTaps.clear();
    while (next < scenario.input.size() && scenario.input[next].frame < frame) ++next;
    for (; next < scenario.input.size() && scenario.input[next].frame == frame; ++next) {
        const auto& event = scenario.input[next];
        switch (event.kind) {
        case HeadlessScenario::InputKind::Key: input.PressBackKey(); break;
        case HeadlessScenario::InputKind::Pause: paused = event.paused; break;
        // The event's target is not looked at here; any scene event reloads.
        case HeadlessScenario::InputKind::Scene:
            Assets::Common::Scripts::Components::LoadingManager::Instance().ReloadScene();
            break;
        case HeadlessScenario::InputKind::Touch: input.AddTouch({event.finger, {event.x, event.y}, event.phase}); break;
        case HeadlessScenario::InputKind::Tap:
            if (auto at = ScreenCentreOf(runtime, event.target)) {
                input.AddTouch({TapFinger, *at, Engine::TouchPhase::Began});
                // The end reuses the position found now, so the touch lifts where it began even if
                // the object moves or disappears in between.
                endingTaps.push_back({TapFinger, *at, Engine::TouchPhase::Ended});
            } else {
                // A missing target does not stop the run: the tap is dropped with a warning and
                // later events still play.
                Engine::Log::Warning("Tap target '" + event.target + "' is not on screen at frame " +
                                     std::to_string(frame));
            }
            break;
        }
    }
}

void ScenarioInput::SeedRandomPicks() {
    // A fixed seed makes random picks repeat from run to run, provided it is set before the first
    // pick.
    Assets::Common::Scripts::Extensions::IEnumerableExtensions::Seed(ScenarioSeed);
}

// An interactive run takes only the availability from the scenario; its load time, video length
// and reward outcome are ignored.
Sdk::Ads::HouseAdsOptions ScenarioInput::AdOptions(const HeadlessScenario& scenario, bool interactive) {
    Sdk::Ads::HouseAdsOptions options;
    options.RewardedAvailable = scenario.rewardedAvailable;
    if (interactive) return options; // the stand-in's own timings: a few seconds of "video"
    options.RewardedLoadSeconds = scenario.loadSeconds;
    options.RewardedPlaySeconds = scenario.videoSeconds;
    options.RewardOutcomes = {scenario.grantReward};
    return options;
}

// Faults and clock are set for any backend, while the scenario's players need one with a local
// board.
void ScenarioInput::ApplyServiceFaults(const HeadlessScenario& scenario,
                                       Sdk::GameServices::IGameServicesBackend& services) {
    Sdk::GameServices::FaultPlan faults;
    faults.SignInOutcomes = scenario.signIn;
    faults.SilentSignInOutcomes = scenario.silentSignIn;
    faults.DelayFrames = scenario.latencyFrames;
    if (scenario.cloudReadFails) faults.ReadFailure = Sdk::GameServices::RequestStatus::NetworkError;
    if (scenario.cloudCommitFails) faults.CommitFailure = Sdk::GameServices::RequestStatus::NetworkError;
    services.SetFaults(faults);
    // The clock counts from a fixed epoch instead of the current date: 1.5 s after startup reads
    // as ScenarioEpochMs + 1500. The lambda captures nothing and looks the runtime up on each
    // call, so without a current runtime it returns the epoch itself.
    services.SetClock([] {
        const Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
        const double seconds = runtime ? runtime->GetClock().realTimeSinceStartup : 0.0;
        return ScenarioEpochMs + static_cast<std::int64_t>(std::llround(seconds * 1000.0));
    });
    // Tested before the board check so that a scenario without players causes no warning.
    if (scenario.players.empty()) return;
    if (!services.HasLocalBoard()) {
        Engine::Log::Warning("Scenario players are seeded into the embedded game service only");
        return;
    }
    std::vector<Sdk::GameServices::IGameServicesBackend::SeededScore> seeds;
    for (const auto& p : scenario.players) seeds.push_back({p.name, p.score});
    services.SeedScores(std::string(Assets::Scripts::Managers::GameManager::leaderBoardId), seeds);
}

void ScenarioInput::SeedNeighbours(Sdk::GameServices::IGameServicesBackend& services) {
    static const char* const names[] = {"Ann",  "Boris", "Chen", "Dana", "Emil", "Farah", "Goran",
                                        "Hana", "Ivo",   "Jun",  "Kira", "Lev",  "Mila",  "Nils"};
    std::vector<Sdk::GameServices::IGameServicesBackend::SeededScore> seeds;
    std::int64_t score = 4;
    for (const char* name : names) {
        seeds.push_back({name, score});
        // The size already counts the name just added, so the gaps grow by one: 4, 8, 13, 19, up
        // to 134 for the fourteenth. No two rivals tie.
        score += 3 + static_cast<std::int64_t>(seeds.size());
    }
    services.SeedScores(std::string(Assets::Scripts::Managers::GameManager::leaderBoardId), seeds);
}

// A null scenario means an ordinary run. With a scenario the made-up rivals are left out even if
// it lists no players, so the board holds nothing it did not ask for.
void ScenarioInput::PrepareServices(const HeadlessScenario* scenario,
                                    Sdk::GameServices::IGameServicesBackend& services) {
    if (scenario) ApplyServiceFaults(*scenario, services);
    else if (services.HasLocalBoard()) SeedNeighbours(services);
}

} // namespace App
