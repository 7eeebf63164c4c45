#include "AllocCounter.h"

#include "app/AssetFolder.h"
#include "app/StartScene.h"
#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/core/UndDestroyableComponent.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/WorkerPool.h"
#include "engine/physics/LayerMask.h"
#include "sdk/ads/AdsPlatform.h"
#include "sdk/ads/HouseAdsSdk.h"
#include "sdk/gameservices/EmbeddedGameServices.h"
#include "sdk/gameservices/GameServicesPlatform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

namespace {

using Assets::Common::Scripts::Systems::DiContainer;

// The real start scene on the null platform, in a fresh data folder; torn down in the game's order.
class SceneRun {
public:
    SceneRun() : dataDir(std::filesystem::temp_directory_path() /
                         ("brev-bench-" + std::to_string(std::random_device{}()))),
                 platform(1.0f / 60.0f, dataDir, 10), runtime(platform) {
        Engine::Log::SetStderrEnabled(false);
        std::filesystem::create_directories(dataDir);
        runtime.GetResources().SetAssetRoot(App::AssetFolder());
        services = std::make_shared<Sdk::GameServices::EmbeddedGameServices>(dataDir, "Bench");
        ads = std::make_shared<Sdk::Ads::HouseAdsSdk>();
        Sdk::Ads::AdsPlatform::Activate(ads);
        runtime.AddFrameStartHook([this] {
            services->Pump();
            ads->Advance(runtime.GetClock().deltaTime);
        });
        runtime.RegisterScene(0, "Start", [this](Engine::Scene& scene) { App::BuildStartScene(scene, {services}); });
    }
    ~SceneRun() {
        Engine::WorkerPool::Shared().WaitIdle();
        runtime.DestroyAllObjects();
        DiContainer::Clear();
        Assets::Common::Scripts::Components::UndDestroyableComponent::ForgetInstances();
        Sdk::Ads::AdsPlatform::Deactivate();
        Sdk::GameServices::GameServicesPlatform::Deactivate();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
        Engine::Log::SetStderrEnabled(true);
    }

    // Frames from creation until the interface has opened (bounded).
    int StartToPlay() {
        bool opened = false;
        struct Watch : Assets::Common::Scripts::Messaging::IMessagingSubscriber {
            std::vector<std::string> names{"PlayStartUiAnimationMessage"};
            bool* flag;
            const std::vector<std::string>& SubscribedMessages() const override { return names; }
            void Notify(const Assets::Common::Scripts::Messaging::IHubMessage&) override { *flag = true; }
        } watch;
        watch.flag = &opened;
        runtime.LoadScene(0);
        auto& hub = DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>();
        hub.Subscribe(watch);
        int frames = 0;
        while (!opened && frames < 3000) {
            runtime.Frame();
            ++frames;
        }
        hub.UnSubscribe(watch);
        return opened ? frames : -1;
    }

    std::filesystem::path dataDir;
    Engine::NullPlatform platform;
    Engine::Runtime runtime;
    std::shared_ptr<Sdk::GameServices::EmbeddedGameServices> services;
    std::shared_ptr<Sdk::Ads::HouseAdsSdk> ads;
};

void BM_SceneIdleFrame(benchmark::State& state) {
    SceneRun run;
    if (run.StartToPlay() < 0) {
        state.SkipWithError("the interface never opened");
        return;
    }
    // Let the opening animations, the avatar's growth and the button's glow settle.
    for (int i = 0; i < 240; ++i) run.runtime.Frame();
    {
        BenchSupport::AllocScope allocs(state);
        for (auto _ : state) run.runtime.Frame();
    }
}
BENCHMARK(BM_SceneIdleFrame);

void BM_SceneStartToPlay(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        SceneRun run;
        frames = run.StartToPlay();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_SceneStartToPlay)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
