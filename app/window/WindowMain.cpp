#include "app/window/WindowMain.h"

#include "app/AssetFolder.h"
#include "app/GameSession.h"
#include "app/overlays/HouseAdScreens.h"
#include "app/window/SceneProbe.h"
#include "app/ScenarioInput.h"
#include "app/SessionTrace.h"
#include "app/TraceWriter.h"
#include "engine/audio/IAudioDevice.h"
#include "engine/backend/gles/PngImage.h"
#include "engine/backend/gles/GlesRenderer.h"
#include "engine/backend/sdl/SdlAudioDevice.h"
#include "engine/backend/sdl/SdlGlSurface.h"
#include "engine/backend/sdl/SdlPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "sdk/ads/HouseAdsSdk.h"
#include "sdk/gameservices/IGameServicesBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <sstream>
#include <tuple>
#include <vector>

namespace App {

namespace {

constexpr const char* WindowTitle = "Brevantolmirade";
constexpr std::uint64_t DefaultScreenshotFrames = 600;

// Generated music sits in the build tree (<build>/assets/Music), beside the executable's folder.
std::filesystem::path MusicFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Climbs from the executable's folder and stops before the root: for /b/app/game it tries
    // /b/app, then /b. The result is the folder that holds Music, not Music itself; an unreadable
    // link or a fruitless climb falls through to AssetFolder().
    if (!error)
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
            if (std::filesystem::is_directory(dir / "assets" / "Music", error)) return dir / "assets";
    return AssetFolder();
}

// SDL_VIDEODRIVER counts only when it is not empty, so a driver that needs no display server can
// be named there. DISPLAY and WAYLAND_DISPLAY count as soon as they are set, even to an empty
// string.
bool HasDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (driver && *driver) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Frames at which a recording presses F11, from BREVANTOLMIRADE_FULLSCREEN_AT ("300,340"): the
// window session's checks go full screen and back as a player would.
std::vector<std::uint64_t> FullscreenFrames() {
    std::vector<std::uint64_t> frames;
    const char* text = std::getenv("BREVANTOLMIRADE_FULLSCREEN_AT");
    if (!text) return frames;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) frames.push_back(std::stoull(item));
    return frames;
}

// The wall clock in nanoseconds, for start-up figures measured against the launching shell.
long long WallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One run of the window, in named steps: the session made ready on another thread while the
// window opens, the sound, the input, the frames, then the figures and the teardown.
class WindowRun {
public:
    WindowRun(const CommandLine& commandLine, const HeadlessScenario& scenario)
        : commandLine(commandLine), scenario(scenario),
          // Recordings run on the scenario's fixed clock, so the same command gives the same picture.
          recording(commandLine.screenshot.has_value() || commandLine.scenario.has_value()) {}

    // The process exit code.
    int Run() {
        PrepareSession();
        if (std::optional<int> failed = OpenWindow()) return *failed;
        if (std::optional<int> failed = OpenTrace()) return *failed;
        OpenSound();
        WireInput();
        const int status = PlayFrames();
        if (std::getenv("BREVANTOLMIRADE_STATS") != nullptr) PrintStats();
        Close();
        return status;
    }

private:
    // The data folder and the game-services backend (a database to open, or a network client to
    // start) are made ready on another core while SDL and the GL driver load; a failure is told once
    // the window is there, with the same message and status as before.
    void PrepareSession() {
        GameSession::Options options;
        options.dataDir = commandLine.dataDir;
        options.profile = commandLine.profile;
        options.gameServiceUrl = commandLine.gameService;
        options.ads = ScenarioInput::AdOptions(scenario, !recording);
        // A scenario waits for the game service's answers as the headless runner does: the same run.
        options.waitForRequests = commandLine.scenario.has_value();
        preparing = std::async(std::launch::async, [this, options = std::move(options)]() mutable {
            try {
                session.emplace(std::move(options));
            } catch (const SessionError& e) {
                sessionFailure = e.what();
                return;
            }
            try {
                ScenarioInput::PrepareServices(recording ? &scenario : nullptr, session->GameServices());
            } catch (const std::exception& e) {
                sessionFailure = std::string("invalid scenario: ") + e.what();
            }
        });
    }

    // The window, its GL context and the renderer; then waits for the session. An exit status when
    // either failed: 2 for the session's failure, which wins, 3 for the window's.
    std::optional<int> OpenWindow() {
        Engine::SdlPlatform::Options windowOptions;
        windowOptions.title = WindowTitle;
        windowOptions.dataPath = commandLine.dataDir;
        if (commandLine.windowSize) std::tie(windowOptions.width, windowOptions.height) = *commandLine.windowSize;
        if (recording) windowOptions.fixedDeltaTime = static_cast<float>(scenario.dt);
        try {
            platform = std::make_unique<Engine::SdlPlatform>(windowOptions);
            surface = std::make_unique<Engine::SdlGlSurface>(*platform, commandLine.vsync);
            renderer = std::make_unique<Engine::GlesRenderer>(*surface);
            // A recording's pictures are compared: its scene is drawn at full resolution every frame.
            if (recording) renderer->FixRenderScale(1.0f);
        } catch (const std::exception& e) {
            preparing.get();
            std::fprintf(stderr, "brevantolmirade: %s\n", (sessionFailure.empty() ? e.what() : sessionFailure.c_str()));
            return sessionFailure.empty() ? 3 : 2;
        }
        preparing.get();
        if (!sessionFailure.empty()) {
            std::fprintf(stderr, "brevantolmirade: %s\n", sessionFailure.c_str());
            return 2;
        }
        if (recording) platform->SetSystemLanguage(scenario.deviceLanguage);
        return std::nullopt;
    }

    // With a scenario, the same trace as the headless runner's; without, the session as it was played.
    std::optional<int> OpenTrace() {
        if (!commandLine.trace) return std::nullopt;
        try {
            trace = std::make_unique<SessionTrace>(*session, std::make_unique<TraceWriter>(*commandLine.trace));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
            return 2;
        }
        return std::nullopt;
    }

    // The device is made now and opens its output after the first present (PlayFrames).
    void OpenSound() {
        try {
            audio = std::make_unique<Engine::SdlAudioDevice>(MusicFolder());
            Engine::Audio::SetDevice(audio.get());
        } catch (const std::exception& e) {
            Engine::Log::Warning(std::string(e.what()) + "; the game plays silent");
        }
    }

    // The house ads' screens over the interface, taking the touches while a video is up; a
    // recording's input comes from its scenario.
    void WireInput() {
        adScreens.emplace(session->Ads());
        renderer->AddOverlay(*adScreens);
        if (recording)
            platform->SetInputScript([this, presses = FullscreenFrames()](std::uint64_t frame, Engine::Input& in) {
                // Queued as the key's own event: the window sees it when it next gathers input.
                if (std::find(presses.begin(), presses.end(), frame) != presses.end()) {
                    SDL_Event press{};
                    press.type = SDL_KEYDOWN;
                    press.key.keysym.sym = SDLK_F11;
                    press.key.windowID = SDL_GetWindowID(platform->Window());
                    SDL_PushEvent(&press);
                }
                if (!scripted) return;
                scripted->Poll(frame, in);
                platform->SetScriptedPause(scripted->Paused());
            });
        platform->SetInputFilter(
            [this](Engine::Input& in) { adScreens->Filter(in, platform->ScreenWidth(), platform->ScreenHeight()); });
    }

    // Frames until the window closes or the run's frame count is reached; 1 when the game failed.
    int PlayFrames() {
        started = std::chrono::steady_clock::now();
        try {
            if (recording) ScenarioInput::SeedRandomPicks();
            Engine::Runtime& runtime = session->Start(*platform, renderer.get());
            scripted.emplace(runtime, scenario);
            if (trace) trace->FollowMessages();
            std::optional<std::uint64_t> limit = scenario.frames;
            if (commandLine.screenshot && !limit) limit = DefaultScreenshotFrames;
            Engine::PngImage shot;
            while (!platform->QuitRequested() && (!limit || frames < *limit)) {
                if (commandLine.screenshot && frames + 1 == *limit) renderer->CaptureNextFrame(shot);
                session->Frame();
                // Loading the sound libraries and opening the output would hold up the first present:
                // the dynamic loader's lock stops every new thread until it is done.
                if (frames == 0 && audio) audio->StartOpening();
                ++frames;
            }
            session->WaitForSaves();
            if (trace) trace->End(runtime);
            if (commandLine.screenshot) WriteScreenshot(runtime, shot);
        } catch (const std::exception& e) {
            Engine::Log::Exception(e.what());
            std::fprintf(stderr, "brevantolmirade: %s\n", e.what());
            return 1;
        }
        return 0;
    }

    void WriteScreenshot(Engine::Runtime& runtime, const Engine::PngImage& shot) {
        if (shot.pixels.empty()) throw std::runtime_error("No frame was rendered for the screenshot");
        shot.Save(*commandLine.screenshot);
        // The house ad's screen hides the scene: nothing of it to probe then.
        if (const char* probe = std::getenv("BREVANTOLMIRADE_PROBE"); probe && *probe)
            SceneProbe::Write(runtime, probe, session->Ads()->Session().has_value());
    }

    void PrintStats() const {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double sinceFirst =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - renderer->FirstPresent()).count();
        long long firstPresentWall = WallNanoseconds() - static_cast<long long>(sinceFirst * 1e9);
        std::fprintf(stderr, "stats: frames=%llu seconds=%.3f fps=%.1f first_present_unix_ns=%lld\n",
                     static_cast<unsigned long long>(frames), seconds,
                     seconds > 0 ? static_cast<double>(frames) / seconds : 0.0, firstPresentWall);
    }

    // The session first, while the window and the sound it talks to are still there.
    void Close() {
        renderer->RemoveOverlay(*adScreens);
        trace.reset(); // the end line stays the last one
        session->Stop();
        Engine::Audio::SetDevice(nullptr);
        audio.reset();
        renderer.reset();
        surface.reset();
        platform.reset();
    }

    const CommandLine& commandLine;
    const HeadlessScenario& scenario;
    const bool recording;
    // Destroyed in the reverse order: the preparation is waited for before the session goes.
    std::optional<GameSession> session;
    std::string sessionFailure;
    std::future<void> preparing;
    std::unique_ptr<Engine::SdlPlatform> platform;
    std::unique_ptr<Engine::SdlGlSurface> surface;
    std::unique_ptr<Engine::GlesRenderer> renderer;
    std::unique_ptr<Engine::SdlAudioDevice> audio;
    std::optional<HouseAdScreens> adScreens;
    std::optional<ScenarioInput> scripted;
    std::unique_ptr<SessionTrace> trace;
    std::chrono::steady_clock::time_point started;
    std::uint64_t frames = 0;
};

} // namespace

int RunWindow(const CommandLine& commandLine, const HeadlessScenario& scenario) {
    if (!HasDisplay()) {
        std::fprintf(stderr, "brevantolmirade: no display here; try: brevantolmirade --headless --scenario FILE\n");
        return 3;
    }
    return WindowRun(commandLine, scenario).Run();
}

} // namespace App
