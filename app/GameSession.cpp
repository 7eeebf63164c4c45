#include "app/GameSession.h"

#include "app/AssetFolder.h"
#include "app/StartScene.h"
#include "engine/core/Runtime.h"
#include "engine/core/WorkerPool.h"
#include "game/managers/GameSaveManager.h"
#include "sdk/ads/AdsPlatform.h"
#include "sdk/gameservices/GameServicesBackends.h"
#include "sdk/gameservices/GameServicesPlatform.h"

#include <chrono>
#include <system_error>

namespace App {

namespace {

constexpr int StartSceneIndex = 0;
constexpr auto RequestWait = std::chrono::seconds(10);

} // namespace

std::string GameSession::SaveFileName(const std::string& profile) {
    if (profile == DefaultProfile) return std::string(Assets::Scripts::Managers::GameSaveManager::LocalFileName);
    // Hex keeps any profile name out of the path's syntax.
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : profile) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0xF]);
    }
    return "save-" + hex + ".data";
}

GameSession::GameSession(Options sessionOptions) : options(std::move(sessionOptions)) {
    std::error_code error;
    std::filesystem::create_directories(options.dataDir, error);
    if (error) throw SessionError("cannot use the data folder " + options.dataDir.string() + ": " + error.message());
    try {
        services =
            Sdk::GameServices::GameServicesBackends::Create(options.gameServiceUrl, options.dataDir, options.profile);
    } catch (const std::exception& e) {
        throw SessionError(e.what());
    }
    ads = std::make_shared<Sdk::Ads::HouseAdsSdk>(options.ads);
}

GameSession::~GameSession() { Stop(); }

void GameSession::OnFrameStart(std::function<void()> hook) { frameStartHooks.push_back(std::move(hook)); }

Engine::Runtime& GameSession::Start(Engine::IPlatform& platform, Engine::IRenderer* renderer) {
    if (runtime) throw std::logic_error("The game session has already started");
    runtime = std::make_unique<Engine::Runtime>(platform, renderer);
    runtime->GetResources().SetAssetRoot(AssetFolder());
    Sdk::Ads::AdsPlatform::Activate(ads);
    // The start scene's host activates the game service itself, as part of the game's own start-up.
    runtime->AddFrameStartHook([this] { FrameStart(); });
    runtime->RegisterScene(StartSceneIndex, "Start", [this](Engine::Scene& scene) {
        BuildStartScene(scene, {services, SaveFileName(options.profile)});
    });
    runtime->LoadScene(StartSceneIndex);
    return *runtime;
}

void GameSession::FrameStart() {
    for (auto& hook : frameStartHooks) hook();
    if (options.waitForRequests) services->WaitIdle(RequestWait);
    services->Pump();
    ads->Advance(runtime->GetClock().deltaTime);
    // The banner is drawn over the scene, so the interface keeps its bottom bar above it.
    const Engine::IPlatform& screen = runtime->Platform();
    runtime->SetOverlayBottomInset(ads->BannerBottomInset(screen.ScreenWidth(), screen.ScreenHeight()));
}

Engine::Runtime& GameSession::Runtime() const {
    if (!runtime) throw std::logic_error("The game session is not running");
    return *runtime;
}

void GameSession::Frame() { Runtime().Frame(); }

void GameSession::WaitForSaves() { Engine::WorkerPool::Shared().WaitIdle(); }

void GameSession::Stop() {
    if (!runtime) return;
    WaitForSaves();
    // The runtime releases the scene objects first (they leave the hub), then what it holds for the
    // layers above: the registered services and the active SDK backends.
    runtime.reset();
}

} // namespace App
