// The window's renderer on the real start scene during the pillars' loading wave and in play, and
// the floor it is measured against: a bare window of the same size that clears and presents. Built
// only with the SDL backend; without a display it draws through SDL's off-screen driver.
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

// The start scene in a window (540×960 unless given), stopped in the wave: frames then advance game
// time by a tenth of a millisecond, so the wave keeps running (and drawing) for the whole
// measurement. In play instead: the pillars risen and the avatar on its pillar, frames at 60 Hz.
class WaveRun : public Assets::Common::Scripts::Messaging::IMessagingSubscriber {
public:
    enum class Stop { Wave, Play };
    explicit WaveRun(Stop stop = Stop::Wave, int width = 540, int height = 960)
        : dataDir(std::filesystem::temp_directory_path() /
                  ("brev-window-bench-" + std::to_string(std::random_device{}()))) {
        Engine::Log::SetStderrEnabled(false);
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::filesystem::create_directories(dataDir);
        Engine::SdlPlatform::Options options;
        options.dataPath = dataDir;
        options.fixedDeltaTime = 1.0f / 60.0f;
        options.width = width;
        options.height = height;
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
        if (stop == Stop::Wave) {
            for (int frames = 0; !waving && frames < 600; ++frames) runtime->Frame();
            platform->SetFixedDeltaTime(1e-4f);
        } else {
            for (int frames = 0; !playing && frames < 1200; ++frames) runtime->Frame();
            for (int i = 0; i < 120; ++i) runtime->Frame(); // the interface's opening ends
        }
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
        if (message.GetClassName() == "PlayStartUiAnimationMessage") playing = true;
    }

    bool Waving() const { return waving; }
    bool Playing() const { return playing; }
    std::filesystem::path dataDir;
    std::unique_ptr<Engine::SdlPlatform> platform;
    std::unique_ptr<Engine::SdlGlSurface> surface;
    std::unique_ptr<Engine::GlesRenderer> renderer;
    std::optional<App::GameSession> session;
    Engine::Runtime* runtime = nullptr;

private:
    std::vector<std::string> names{"PlayLoadingAnimationMessage", "PlayPillarsStartAnimationMessage",
                                   "PlayStartUiAnimationMessage"};
    bool waving = false;
    bool playing = false;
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

// A frame in play, the avatar idling on its pillar, at a window size (a phone's 1080×1920 and half
// of it) with the scene's render scale fixed in percent, or chosen by the renderer (0); its floor is
// BM_WindowBareFrame at the same size.
void BM_WindowPlayFrame(benchmark::State& state) {
    WaveRun run(WaveRun::Stop::Play, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!run.Playing()) state.SkipWithError("the game never reached play");
    if (state.range(2) > 0) run.renderer->FixRenderScale(static_cast<float>(state.range(2)) / 100.0f);
    for (int i = 0; i < 240; ++i) { // an automatic scale settles
        run.runtime->Frame();
        glFinish();
    }
    BenchSupport::AllocScope allocs(state);
    for (auto _ : state) {
        run.runtime->Frame();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["scale"] = run.renderer->LastRenderScale();
}
BENCHMARK(BM_WindowPlayFrame)
    ->Args({540, 960, 100})
    ->Args({1080, 1920, 100})
    ->Args({1080, 1920, 50})
    ->Args({1080, 1920, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(300);

// The floor: a window of that size with a GL context of the game's kind that only clears and presents.
void BM_WindowBareFrame(benchmark::State& state) {
    Engine::Log::SetStderrEnabled(false);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine::SdlPlatform::Options options;
    options.dataPath = std::filesystem::temp_directory_path();
    options.width = static_cast<int>(state.range(0));
    options.height = static_cast<int>(state.range(1));
    Engine::SdlPlatform platform(options);
    Engine::SdlGlSurface surface(platform, false);
    for (auto _ : state) {
        glClearColor(0.66f, 0.68f, 0.88f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        surface.Present();
        glFinish();
    }
    Engine::Log::SetStderrEnabled(true);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowBareFrame)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(300);

} // namespace

#endif
