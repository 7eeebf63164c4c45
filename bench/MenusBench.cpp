/*
 * Measures the cost of refreshing the top menu's texts, with unchanged values and with values that
 * change on each pass. A scene fixture fills the shared container, builds the menu with its two
 * labels and runs its initialization routine over a few frames. The benchmark then edits the
 * shared room state directly and calls the menu's text update itself, so no frames run inside the
 * timed loop.
 */
#include "AllocCounter.h"

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/localization/LocalizationManager.h"
#include "common/localization/TextMeshProLocalized.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/TextLabel.h"
#include "game/components/TopMenu.h"
#include "game/models/GameSettings.h"
#include "game/models/GameState.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

using namespace Assets::Common::Scripts;
using Assets::Scripts::Components::TopMenu;
using Assets::Scripts::Models::GameSettings;
using Assets::Scripts::Models::States::GameState;

// An empty component that exists only to own the initialization routine.
struct BenchHost : Engine::Component {};

// The top bar over the shipped tables, initialized as the start sequence does.
struct TopMenuScene {
    // The order matters: the container is emptied first, then services, settings and state are
    // registered, and only then is the menu created and initialized, so its lookups can find them.
    TopMenuScene() : platform(1.0f / 60.0f), runtime(platform) {
        Systems::DiContainer::Clear();
        // Builds the asset path from this source file's location, one folder up and into assets.
        // If the compiler was given a relative path, it resolves against the working directory.
        runtime.GetResources().SetAssetRoot(std::filesystem::path(__FILE__).parent_path() / ".." / "assets");
        runtime.RegisterScene(0, "Bench", [](Engine::Scene&) {});
        runtime.LoadScene(0);
        settings->Language = 30;
        Systems::DiContainer::RegisterInstance(std::make_shared<Messaging::MessagingHub>());
        Systems::DiContainer::RegisterInstance(std::make_shared<Managers::LocalizationManager>());
        // Registered under the base type, so code that asks for BaseGameSettings receives this
        // GameSettings object.
        Systems::DiContainer::RegisterInstance<Models::BaseGameSettings>(settings);
        Systems::DiContainer::RegisterInstance(state);

        auto& host = runtime.ActiveScene().CreateObject("Host").AddComponent<BenchHost>();
        auto& bar = runtime.ActiveScene().CreateObject("Top");
        menu = &bar.AddComponent<TopMenu>();
        menu->adsCounterText =
            &runtime.ActiveScene().CreateObject("Count", &bar.GetTransform()).AddComponent<Engine::TextLabel>();
        auto& from = runtime.ActiveScene().CreateObject("From", &bar.GetTransform());
        from.AddComponent<Engine::TextLabel>();
        menu->fromText = &from.AddComponent<Components::TextMeshProLocalized>("Top.FromFormat");
        runtime.Frame();
        // Initialize is called through the interface, and its routine is run by the host
        // component; the two frames after it give the routine time to advance.
        host.StartRoutine(static_cast<Contracts::IInitializable&>(*menu).Initialize());
        runtime.Frame();
        runtime.Frame();
    }
    // The body runs before the members are destroyed, so the container is emptied while the
    // runtime and platform still exist.
    ~TopMenuScene() { Systems::DiContainer::Clear(); }

    Engine::NullPlatform platform;
    // Built from the platform, so it must stay declared after it; destruction then takes the
    // runtime down first.
    Engine::Runtime runtime;
    std::shared_ptr<GameSettings> settings = std::make_shared<GameSettings>();
    std::shared_ptr<GameState> state = std::make_shared<GameState>();
    TopMenu* menu = nullptr;
};

// Arg 0: the count and the board stay put; 1: both change every frame.
void BM_TopMenuFrame(benchmark::State& benchState) {
    TopMenuScene scene;
    // A reference into the state object registered in the container, so edits here need no further
    // hand-over.
    auto& room = scene.state->RoomState;
    room.AdsWatchedCount = 123456;
    room.CurrentUsersCount = 9876543;
    const bool changing = benchState.range(0) != 0;
    // Sets the texts once before timing, so with argument 0 each pass repeats values already
    // shown.
    scene.menu->UpdateTexts();
    {
        BenchSupport::AllocScope allocs(benchState);
        for (auto _ : benchState) {
            if (changing) {
                // Both numbers differ on each pass: the first gives 123458 and 9876544.
                room.AdsWatchedCount += 2;
                ++room.CurrentUsersCount;
            }
            scene.menu->UpdateTexts();
            benchmark::DoNotOptimize(scene.menu->adsCounterText->Text().data());
        }
    }
}
BENCHMARK(BM_TopMenuFrame)->Arg(0)->Arg(1);

} // namespace
