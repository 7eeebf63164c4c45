// The game in a browser page. main() only boots: the data folder is loaded from IndexedDB while the
// page asks whether a game service served it (ServiceChoice), or, with ?scenario=FILE, the scenario
// is fetched, relative to the page; then the session is driven one frame per browser frame. The
// player's game plays on that service's board, else on the embedded one. A scenario run plays on
// the embedded board and the scenario's fixed clock in a fresh in-memory folder, as the headless
// runner does, and writes its trace lines to the console.
// window.brevantolmirade.state() gives the trace's end object at any moment; firstFrameMs is
// performance.now() at the first frame shown.

#include "app/ClipRenderer.h"
#include "app/EndSummary.h"
#include "app/GameSession.h"
#include "app/HeadlessScenario.h"
#include "app/ScenarioInput.h"
#include "app/SessionTrace.h"
#include "app/StartScene.h"
#include "app/TraceWriter.h"
#include "app/web/ServiceChoice.h"
#include "app/ControlBoxes.h"
#include "app/ScreenTexts.h"
#include "app/overlays/HouseAdScreens.h"
#include "app/web/TabOwnership.h"
#include "common/core/DiContainer.h"
#include "common/localization/LocalizationManager.h"
#include "engine/audio/IAudioDevice.h"
#include "engine/backend/gles/GlesRenderer.h"
#include "engine/backend/web/WebAudioDevice.h"
#include "engine/backend/web/WebGlSurface.h"
#include "engine/backend/web/WebHaptics.h"
#include "engine/backend/web/WebPlatform.h"
#include "engine/backend/web/WebStorage.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "game/constants/LocalizationKeys.h"
#include "game/managers/ModalManager.h"
#include "game/models/GameSettings.h"
#include "sdk/gameservices/IGameServicesBackend.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// Reads the address, sets up window.brevantolmirade and, for a scenario run, fetches the file;
// 1 when a scenario was asked for (its text arrives in brev_web_scenario), else 0.
// clang-format off
EM_JS(int, brev_web_boot, (), {
    var api = window.brevantolmirade = window.brevantolmirade || {};
    api.firstFrameMs = null;
    api.done = false;
    api.error = null;
    api.state = function() { return JSON.parse(UTF8ToString(Module._brev_web_state())); };
    api.controls = function() { return JSON.parse(UTF8ToString(Module._brev_web_controls())); };
    api.texts = function() { return JSON.parse(UTF8ToString(Module._brev_web_texts())); };
    var scenario = new URLSearchParams(location.search).get('scenario');
    if (scenario === null) return 0;
    var deliver = function(text, error) {
        var a = text === null ? 0 : allocateUTF8(text);
        var b = error === null ? 0 : allocateUTF8(error);
        Module._brev_web_scenario(a, b);
        if (a) _free(a);
        if (b) _free(b);
    };
    fetch(new URL(scenario, location.href), {cache: 'no-store'}).then(function(response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.text();
    }).then(function(text) { deliver(text, null); }, function(error) {
        deliver(null, 'cannot read the scenario ' + scenario + ': ' + error.message);
    });
    return 1;
});

EM_JS(void, brev_web_console, (const char* line), { console.log(UTF8ToString(line)); });

// The platform log of the player's game, at the console's level of each line.
EM_JS(void, brev_web_log, (int level, const char* line), {
    var text = UTF8ToString(line);
    if (level === 2) console.error(text);
    else if (level === 1) console.warn(text);
    else console.info(text);
});

EM_JS(void, brev_web_failed, (const char* reason), {
    var text = UTF8ToString(reason);
    console.error('brevantolmirade: ' + text);
    window.brevantolmirade.error = text;
});

EM_JS(void, brev_web_first_frame, (), {
    var api = window.brevantolmirade;
    if (api.firstFrameMs === null) api.firstFrameMs = performance.now();
    if (api.hideLoading) api.hideLoading();
});

EM_JS(void, brev_web_done, (), { window.brevantolmirade.done = true; });

// A notice of the page's own (page.js) in the game's language, with an OK that closes it.
EM_JS(void, brev_web_notice, (const char* name, const char* key, const char* language), {
    var page = window.brevantolmirade;
    var notice = UTF8ToString(name);
    if (language) page.language = UTF8ToString(language);
    page.showNotice(notice, UTF8ToString(key), 'Common.Ok', function() { page.hideNotice(notice); });
});

EM_JS(int, brev_web_online_now, (), { return navigator.onLine ? 1 : 0; });

// A page being left hears "online" too, while the browser still counts itself offline.
EM_JS(void, brev_web_watch_online, (), {
    window.addEventListener('online', function() {
        if (navigator.onLine && document.visibilityState === 'visible') Module._brev_web_online();
    });
});
// clang-format on

namespace App {

namespace {

using Assets::Common::Scripts::Systems::DiContainer;

constexpr const char* DataFolder = "/data";
constexpr const char* ScenarioDataFolder = "/scenario-data";
constexpr std::uint64_t DefaultScenarioFrames = 600;
// The embedded board is written by SQLite, not as whole files: the folder is also written back this
// often while the game runs.
constexpr double FlushIntervalSeconds = 2.0;

class WebGame {
public:
    // Without a scenario: the player's own game, on the data folder loaded from IndexedDB and the
    // service's board when there is a service.
    bool Begin(const HeadlessScenario* scenario, std::optional<std::string> serviceUrl);
    void Tick();
    std::string State() const;
    // The controls a finger can tap now, in CSS pixels (ControlBoxes); with an ad's video up, its
    // close button alone.
    std::string Controls() const;
    // The texts a player can read now with their size in CSS pixels (ScreenTexts).
    std::string Texts() const;
    void OnHidden();
    void OnOnline();
    // Another tab takes the game: the folder is written once more, then `done`.
    void HandOver(std::function<void()> done);
    // The game was taken from this tab without waiting: nothing more is written.
    void Lose();
    // The data folder cannot be kept in the browser; the player hears so once.
    void StorageFailed(const std::string& error);

private:
    void Finish();
    void StopPlaying();

    std::optional<HeadlessScenario> script;
    std::optional<GameSession> session;
    // A scenario run's, over the session (so gone before it).
    std::unique_ptr<SessionTrace> trace;
    std::unique_ptr<Engine::WebPlatform> platform;
    std::unique_ptr<Engine::WebGlSurface> surface;
    std::unique_ptr<Engine::GlesRenderer> renderer;
    std::unique_ptr<Engine::WebAudioDevice> audio;
    std::unique_ptr<Engine::WebHaptics> haptics;
    std::unique_ptr<HouseAdScreens> adScreens;
    std::optional<ScenarioInput> scripted;
    std::uint64_t frames = 0;
    double lastFlush = 0;
    bool stopped = false;
    bool storageTold = false;
};

WebGame game;

void Fail(const std::string& reason) { brev_web_failed(reason.c_str()); }

bool TopWindowCloseable() {
    using Assets::Scripts::Managers::ModalManager;
    if (!DiContainer::IsRegistered<ModalManager>()) return false;
    const auto& open = DiContainer::Resolve<ModalManager>().OpenedModals();
    return !open.empty() && open.back()->IsCloseable;
}

bool WebGame::Begin(const HeadlessScenario* scenario, std::optional<std::string> serviceUrl) {
    if (scenario) script = *scenario;
    GameSession::Options options;
    options.dataDir = script ? ScenarioDataFolder : DataFolder;
    options.gameServiceUrl = std::move(serviceUrl);
    options.ads = ScenarioInput::AdOptions(script.value_or(HeadlessScenario{}), !script);
    options.waitForRequests = script.has_value();
    try {
        session.emplace(std::move(options));
    } catch (const SessionError& e) {
        Fail(e.what());
        return false;
    }
    if (script)
        trace = std::make_unique<SessionTrace>(
            *session, std::make_unique<TraceWriter>([](const std::string& line) { brev_web_console(line.c_str()); }));
    try {
        ScenarioInput::PrepareServices(script ? &*script : nullptr, session->GameServices());
    } catch (const std::exception& e) {
        Fail(std::string("invalid scenario: ") + e.what());
        return false;
    }

    Engine::WebPlatform::Options platformOptions;
    platformOptions.dataPath = script ? ScenarioDataFolder : DataFolder;
    if (script) platformOptions.fixedDeltaTime = static_cast<float>(script->dt);
    try {
        platform = std::make_unique<Engine::WebPlatform>(platformOptions);
        surface = std::make_unique<Engine::WebGlSurface>(*platform);
        renderer = std::make_unique<Engine::GlesRenderer>(*surface);
        // A scenario's pictures are compared: its scene is drawn at full resolution every frame.
        if (script) renderer->FixRenderScale(1.0f);
    } catch (const std::exception& e) {
        Fail(e.what());
        return false;
    }
    if (script) platform->SetSystemLanguage(script->deviceLanguage);
    // A scenario run is silent and still, as headless: the music's state is in the trace all the same.
    if (!script) {
        try {
            audio = std::make_unique<Engine::WebAudioDevice>(RenderClip, ClipNames());
            Engine::Audio::SetDevice(audio.get());
        } catch (const std::exception& e) {
            Engine::Log::Warning(std::string(e.what()) + "; the game plays silent");
        }
        haptics = Engine::WebHaptics::Open();
        Engine::Haptics::SetDevice(haptics.get());
        // Started at once: the network backend writes its queue from the service's answers too,
        // between frames, and a hidden page runs none to start it.
        Engine::AtomicFile::SetCommitObserver([](const std::filesystem::path&) {
            Engine::WebStorage::RequestFlush();
            Engine::WebStorage::Pump();
        });
        brev_web_watch_online();
    }

    adScreens = std::make_unique<HouseAdScreens>(session->Ads());
    renderer->AddOverlay(*adScreens);
    if (script)
        platform->SetInputScript([this](std::uint64_t frame, Engine::Input& in) {
            if (!scripted) return;
            scripted->Poll(frame, in);
            platform->SetScriptedPause(scripted->Paused());
        });
    platform->SetInputFilter(
        [this](Engine::Input& in) { adScreens->Filter(in, platform->ScreenWidth(), platform->ScreenHeight()); });
    platform->SetVisibilityHandler([this](bool hidden) {
        if (hidden) OnHidden();
        // An "online" heard while hidden was let pass.
        else if (brev_web_online_now()) OnOnline();
    });

    try {
        if (script) ScenarioInput::SeedRandomPicks();
        Engine::Runtime& runtime = session->Start(*platform, renderer.get());
        if (script) {
            scripted.emplace(runtime, *script);
            if (trace) trace->FollowMessages();
        }
    } catch (const std::exception& e) {
        Engine::Log::Exception(e.what());
        Fail(e.what());
        stopped = true;
        return false;
    }
    lastFlush = emscripten_get_now();
    return true;
}

void WebGame::Tick() {
    if (stopped || !session || !session->Running()) return;
    try {
        session->Frame();
    } catch (const std::exception& e) {
        Engine::Log::Exception(e.what());
        Fail(e.what());
        stopped = true;
        emscripten_cancel_main_loop();
        return;
    }
    if (++frames == 1) brev_web_first_frame();
    if (script) {
        if (frames >= script->frames.value_or(DefaultScenarioFrames)) Finish();
        return;
    }
    // The browser's back closes the top window when the back key would; with none, it leaves the page.
    platform->WantBackKey(TopWindowCloseable());
    const double now = emscripten_get_now();
    if (now - lastFlush >= FlushIntervalSeconds * 1000.0) {
        lastFlush = now;
        Engine::WebStorage::RequestFlush();
    }
    Engine::WebStorage::Pump();
}

void WebGame::Finish() {
    stopped = true;
    emscripten_cancel_main_loop();
    try {
        session->WaitForSaves();
        if (trace) trace->End(session->Runtime());
    } catch (const std::exception& e) {
        Engine::Log::Exception(e.what());
        Fail(e.what());
    }
    // The end line stays the last one; the last frame stays on the canvas to be looked at.
    trace.reset();
    brev_web_done();
}

void WebGame::OnHidden() {
    // The browser stops calling a hidden page's frames: the game sees the pause in one frame of
    // its own now, and whatever it saved then goes to IndexedDB before the page may be closed.
    if (stopped || script || !session || !session->Running()) return;
    try {
        session->Frame();
    } catch (const std::exception& e) {
        Engine::Log::Exception(e.what());
    }
    Engine::WebStorage::RequestFlush();
    Engine::WebStorage::Pump();
}

void WebGame::OnOnline() {
    // Scores queued while offline need not wait out their retry delays.
    if (stopped || script || !session) return;
    session->GameServices().RetryNow();
}

void WebGame::StopPlaying() {
    if (!stopped && session && session->Running()) emscripten_cancel_main_loop();
    stopped = true;
    // Music stops with the game: the other tab plays its own.
    Engine::Audio::SetDevice(nullptr);
    audio.reset();
    Engine::Haptics::SetDevice(nullptr);
    haptics.reset();
}

void WebGame::HandOver(std::function<void()> done) {
    const bool began = session.has_value();
    StopPlaying();
    // Whatever the game saved is already in the folder; the last of it goes to IndexedDB.
    if (began) {
        Engine::WebStorage::Close(std::move(done));
        return;
    }
    Engine::WebStorage::Seal();
    done();
}

void WebGame::Lose() {
    StopPlaying();
    Engine::WebStorage::Seal();
}

void WebGame::StorageFailed(const std::string& error) {
    if (storageTold) return;
    storageTold = true;
    Engine::Log::Warning("The data folder cannot be kept in the browser's storage: " + error);
    std::string language;
    if (DiContainer::IsRegistered<Assets::Scripts::Models::GameSettings>())
        language = Assets::Common::Scripts::Managers::LocalizationManager::LanguageName(
            DiContainer::Resolve<Assets::Scripts::Models::GameSettings>().Language);
    brev_web_notice("storage", std::string(Assets::Scripts::Constants::LocalizationKeys::PageCannotSave).c_str(),
                    language.empty() ? nullptr : language.c_str());
}

std::string WebGame::State() const {
    Engine::Runtime* runtime = session && session->Running() ? &session->Runtime() : nullptr;
    return EndSummary(runtime).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string WebGame::Controls() const {
    if (!session || !session->Running()) return "[]";
    Engine::Runtime& runtime = session->Runtime();
    std::vector<ControlBoxes::Box> boxes;
    if (adScreens && adScreens->VideoShown()) {
        const float perPoint = Engine::Application::PixelsPerPoint();
        const int height = platform->ScreenHeight();
        const HouseAdScreens::CloseButton close = HouseAdScreens::CloseButtonAt(platform->ScreenWidth(), height);
        const float half = close.size * 0.5f;
        boxes.push_back({"AdCloseButton", (close.centre.x - half) / perPoint,
                         (static_cast<float>(height) - close.centre.y - half) / perPoint, close.size / perPoint,
                         close.size / perPoint});
    } else {
        boxes = ControlBoxes::Take(runtime);
    }
    return ControlBoxes::ToJson(boxes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string WebGame::Texts() const {
    if (!session || !session->Running()) return "[]";
    return ScreenTexts::ToJson(ScreenTexts::Take(session->Runtime()))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Start(const HeadlessScenario* scenario, std::optional<std::string> serviceUrl = std::nullopt) {
    if (game.Begin(scenario, std::move(serviceUrl))) emscripten_set_main_loop([] { game.Tick(); }, 0, false);
}

// The player's game waits for the tab's ownership of it, then for both the stored folder and the
// choice of board.
struct Boot {
    bool folderLoaded = false;
    bool handedOver = false;
    std::optional<std::optional<std::string>> serviceUrl;

    void StartWhenReady() {
        if (folderLoaded && serviceUrl && !handedOver) Start(nullptr, *serviceUrl);
    }
};

Boot boot;

} // namespace

} // namespace App

extern "C" EMSCRIPTEN_KEEPALIVE const char* brev_web_state() {
    static std::string text;
    text = App::game.State();
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* brev_web_controls() {
    static std::string text;
    text = App::game.Controls();
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* brev_web_texts() {
    static std::string text;
    text = App::game.Texts();
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_online() { App::game.OnOnline(); }

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_scenario(const char* text, const char* error) {
    if (!text) {
        App::Fail(error ? error : "cannot read the scenario");
        return;
    }
    App::HeadlessScenario scenario;
    try {
        scenario = App::HeadlessScenario::Parse(text);
    } catch (const App::ScenarioError& e) {
        App::Fail(std::string("invalid scenario: ") + e.what());
        return;
    }
    App::Start(&scenario);
}

int main() {
    // Where the page's preloaded files put the game's assets.
    setenv("BREVANTOLMIRADE_ASSETS", "/assets", 0);
    if (brev_web_boot() == 1) return 0;
    // Not through stderr, which emscripten writes to the console as warnings.
    Engine::Log::SetStderrEnabled(false);
    Engine::Log::AddObserver([](Engine::LogLevel level, std::string_view text) {
        const int console = level == Engine::LogLevel::Exception ? 2 : level == Engine::LogLevel::Warning ? 1 : 0;
        brev_web_log(console, std::string(text).c_str());
    });
    Engine::WebStorage::SetFailureHandler([](const std::string& error) { App::game.StorageFailed(error); });
    App::TabOwnership::Claim({
        .owned =
            [] {
                // Only the owner reads the folder: it holds what the last owner left.
                Engine::WebStorage::Load(App::DataFolder, [](const std::string& error) {
                    App::boot.folderLoaded = true;
                    App::boot.StartWhenReady();
                    if (!error.empty()) App::game.StorageFailed(error);
                });
            },
        .yield =
            [](std::function<void()> handOver) {
                App::boot.handedOver = true;
                App::game.HandOver(std::move(handOver));
            },
        .lost =
            [] {
                App::boot.handedOver = true;
                App::game.Lose();
            },
    });
    App::ServiceChoice::Find([](std::optional<std::string> serviceUrl) {
        App::boot.serviceUrl = std::move(serviceUrl);
        App::boot.StartWhenReady();
    });
    return 0;
}
