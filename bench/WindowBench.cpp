// The window's renderer on the real start scene during the pillars' loading wave. Built only with
// the SDL backend; without a display it draws through SDL's off-screen driver.
#if BREVANTOLMIRADE_WINDOW_BENCH

#include "AllocCounter.h"

#include "app/GameSession.h"
#include "common/core/DiContainer.h"
#include "common/core/IMessagingSubscriber.h"
#include "common/core/MessagingHub.h"
#include "engine/backend/gles/GlesRenderer.h"
#include "engine/backend/sdl/SdlGlSurface.h"
#include "engine/backend/sdl/SdlPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>

namespace {

using Assets::Common::Scripts::Systems::DiContainer;

// The start scene in a 540×960 window, stopped in the wave: frames then advance game time by a
// tenth of a millisecond, so the wave keeps running (and drawing) for the whole measurement.
class WaveRun : public Assets::Common::Scripts::Messaging::IMessagingSubscriber {
public:
    WaveRun()
        : dataDir(std::filesystem::temp_directory_path() /
                  ("brev-window-bench-" + std::to_string(std::random_device{}()))) {
        Engine::Log::SetStderrEnabled(false);
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::filesystem::create_directories(dataDir);
        Engine::SdlPlatform::Options options;
        options.dataPath = dataDir;
        options.fixedDeltaTime = 1.0f / 60.0f;
        platform = std::make_unique<Engine::SdlPlatform>(options);
        surface = std::make_unique<Engine::SdlGlSurface>(*platform, false);
        renderer = std::make_unique<Engine::GlesRenderer>(*surface);
        App::GameSession::Options sessionOptions;
        sessionOptions.dataDir = dataDir;
        sessionOptions.profile = "Bench";
        session.emplace(std::move(sessionOptions));
        runtime = &session->Start(*platform, renderer.get());
        auto& hub = DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>();
        hub.Subscribe(*this);
        for (int frames = 0; !waving && frames < 600; ++frames) runtime->Frame();
        platform->SetFixedDeltaTime(1e-4f);
        for (int i = 0; i < 30; ++i) runtime->Frame(); // warm-up: every text and object seen once
        hub.UnSubscribe(*this);
    }
    ~WaveRun() override {
        session->Stop();
        renderer.reset();
        surface.reset();
        platform.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
        Engine::Log::SetStderrEnabled(true);
    }

    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const Assets::Common::Scripts::Messaging::IHubMessage& message) override {
        if (message.GetClassName() == "PlayLoadingAnimationMessage") waving = true;
        if (message.GetClassName() == "PlayPillarsStartAnimationMessage") waving = false;
    }

    bool Waving() const { return waving; }
    std::filesystem::path dataDir;
    std::unique_ptr<Engine::SdlPlatform> platform;
    std::unique_ptr<Engine::SdlGlSurface> surface;
    std::unique_ptr<Engine::GlesRenderer> renderer;
    std::optional<App::GameSession> session;
    Engine::Runtime* runtime = nullptr;

private:
    std::vector<std::string> names{"PlayLoadingAnimationMessage", "PlayPillarsStartAnimationMessage"};
    bool waving = false;
};

// The whole frame as the window runs it: logic, drawing and presenting. 1 / time is the frame rate.
void BM_WindowWaveFrame(benchmark::State& state) {
    WaveRun run;
    if (!run.Waving()) state.SkipWithError("the wave never started");
    BenchSupport::AllocScope allocs(state);
    // Finished each time: a software GL would otherwise queue frames and hide their cost.
    for (auto _ : state) {
        run.runtime->Frame();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowWaveFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

// The renderer alone on the same frame: its allocations are the ones the window adds.
void BM_WindowWaveRender(benchmark::State& state) {
    WaveRun run;
    if (!run.Waving()) state.SkipWithError("the wave never started");
    BenchSupport::AllocScope allocs(state);
    for (auto _ : state) {
        run.renderer->Render(*run.runtime);
        glFinish();
    }
}
BENCHMARK(BM_WindowWaveRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

} // namespace

#endif
