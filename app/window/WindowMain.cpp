#include "app/window/WindowMain.h"

#include "app/AssetFolder.h"
#include "app/StartScene.h"
#include "app/window/HouseAdScreens.h"
#include "app/window/SceneProbe.h"
#include "app/ScenarioInput.h"
#include "common/core/DiContainer.h"
#include "engine/audio/IAudioDevice.h"
#include "engine/backend/gles/PngImage.h"
#include "engine/backend/gles/GlesRenderer.h"
#include "engine/backend/sdl/SdlAudioDevice.h"
#include "engine/backend/sdl/SdlGlSurface.h"
#include "engine/backend/sdl/SdlPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/WorkerPool.h"
#include "game/managers/GameManager.h"
#include "sdk/ads/AdsPlatform.h"
#include "sdk/ads/HouseAdsSdk.h"
#include "sdk/gameservices/EmbeddedGameServices.h"
#include "sdk/gameservices/GameServicesBackends.h"
#include "sdk/gameservices/GameServicesPlatform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace App {

namespace {

constexpr const char* WindowTitle = "Brevantolmirade";
constexpr std::uint64_t DefaultScreenshotFrames = 600;

// Generated music sits in the build tree (<build>/assets/Music), beside the executable's folder.
std::filesystem::path MusicFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
            if (std::filesystem::is_directory(dir / "assets" / "Music", error)) return dir / "assets";
    return AssetFolder();
}

bool HasDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (driver && *driver) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// The wall clock in nanoseconds, for start-up figures measured against the launching shell.
long long WallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int RunWindow(const CommandLine& commandLine, const HeadlessScenario& scenario) {
    if (!HasDisplay()) {
        std::fprintf(stderr, "brevantolmirade: no display here; try: brevantolmirade --headless --scenario FILE\n");
        return 3;
    }
    std::error_code error;
    std::filesystem::create_directories(commandLine.dataDir, error);
    if (error) {
        std::fprintf(stderr, "brevantolmirade: cannot use the data folder %s: %s\n", commandLine.dataDir.c_str(),
                     error.message().c_str());
        return 2;
    }
    // The game service the command line chose: the embedded one unless --game-service names a URL.
    std::shared_ptr<Sdk::GameServices::IGameServices> services;
    try {
        services = Sdk::GameServices::GameServicesBackends::Create(commandLine.gameService, commandLine.dataDir,
                                                                   commandLine.profile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
        return 2;
    }
    // Recordings run on the scenario's fixed clock, so the same command gives the same picture.
    const bool recording = commandLine.screenshot.has_value() || commandLine.scenario.has_value();
    const bool stats = std::getenv("BREVANTOLMIRADE_STATS") != nullptr;

    Engine::SdlPlatform::Options windowOptions;
    windowOptions.title = WindowTitle;
    windowOptions.dataPath = commandLine.dataDir;
    if (recording) windowOptions.fixedDeltaTime = static_cast<float>(scenario.dt);
    std::unique_ptr<Engine::SdlPlatform> platform;
    std::unique_ptr<Engine::SdlGlSurface> surface;
    std::unique_ptr<Engine::GlesRenderer> renderer;
    try {
        platform = std::make_unique<Engine::SdlPlatform>(windowOptions);
        surface = std::make_unique<Engine::SdlGlSurface>(*platform, commandLine.vsync);
        renderer = std::make_unique<Engine::GlesRenderer>(*surface);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
        return 3;
    }
    if (recording) platform->SetSystemLanguage(scenario.deviceLanguage);

    std::unique_ptr<Engine::SdlAudioDevice> audio;
    try {
        audio = std::make_unique<Engine::SdlAudioDevice>(MusicFolder());
        Engine::Audio::SetDevice(audio.get());
    } catch (const std::exception& e) {
        Engine::Log::Warning(std::string(e.what()) + "; the game plays silent");
    }

    int status = 0;
    {
        Engine::Runtime runtime(*platform, renderer.get());
        runtime.GetResources().SetAssetRoot(AssetFolder());

        auto ads = std::make_shared<Sdk::Ads::HouseAdsSdk>(ScenarioInput::AdOptions(scenario, !recording));
        // Faults and made-up neighbours are for the embedded board only, never a shared one.
        if (auto* embedded = dynamic_cast<Sdk::GameServices::EmbeddedGameServices*>(services.get())) {
            if (recording) ScenarioInput::ApplyServiceFaults(scenario, *embedded);
            else ScenarioInput::SeedNeighbours(*embedded);
        }
        Sdk::Ads::AdsPlatform::Activate(ads);
        runtime.AddFrameStartHook([&] {
            services->Pump();
            ads->Advance(runtime.GetClock().deltaTime);
        });

        HouseAdScreens adScreens(ads);
        renderer->AddOverlay(adScreens);
        ScenarioInput scripted(runtime, scenario);
        if (recording)
            platform->SetInputScript([&scripted](std::uint64_t frame, Engine::Input& in) { scripted.Poll(frame, in); });
        platform->SetInputFilter([&](Engine::Input& in) { adScreens.Filter(in, platform->ScreenWidth(), platform->ScreenHeight()); });

        runtime.RegisterScene(0, "Start", [&services](Engine::Scene& scene) { BuildStartScene(scene, {services}); });
        const auto started = std::chrono::steady_clock::now();
        std::uint64_t frames = 0;
        try {
            runtime.LoadScene(0);
            std::optional<std::uint64_t> limit = scenario.frames;
            if (commandLine.screenshot && !limit) limit = DefaultScreenshotFrames;
            Engine::PngImage shot;
            while (!platform->QuitRequested() && (!limit || frames < *limit)) {
                if (commandLine.screenshot && frames + 1 == *limit) renderer->CaptureNextFrame(shot);
                runtime.Frame();
                ++frames;
            }
            Engine::WorkerPool::Shared().WaitIdle();
            if (commandLine.screenshot) {
                if (shot.pixels.empty()) throw std::runtime_error("No frame was rendered for the screenshot");
                shot.Save(*commandLine.screenshot);
                // The house ad's screen hides the scene: nothing of it to probe then.
                if (const char* probe = std::getenv("BREVANTOLMIRADE_PROBE"); probe && *probe)
                    SceneProbe::Write(runtime, probe, ads->Session().has_value());
            }
        } catch (const std::exception& e) {
            Engine::Log::Exception(e.what());
            std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
            status = 1;
        }
        if (stats) {
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            double sinceFirst =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - renderer->FirstPresent()).count();
            long long firstPresentWall = WallNanoseconds() - static_cast<long long>(sinceFirst * 1e9);
            std::fprintf(stderr, "stats: frames=%llu seconds=%.3f fps=%.1f first_present_unix_ns=%lld\n",
                         static_cast<unsigned long long>(frames), seconds,
                         seconds > 0 ? static_cast<double>(frames) / seconds : 0.0, firstPresentWall);
        }
        renderer->RemoveOverlay(adScreens);
        // Scene objects first (they leave the hub), then the services, then the runtime itself.
        runtime.DestroyAllObjects();
        Assets::Common::Scripts::Systems::DiContainer::Clear();
        Sdk::Ads::AdsPlatform::Deactivate();
        Sdk::GameServices::GameServicesPlatform::Deactivate();
    }
    Engine::Audio::SetDevice(nullptr);
    audio.reset();
    renderer.reset();
    surface.reset();
    platform.reset();
    return status;
}

} // namespace App
