#pragma once

#include "sdk/ads/HouseAdsSdk.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {
class IPlatform;
class IRenderer;
class Runtime;
} // namespace Engine
namespace Sdk::GameServices {
class IGameServicesBackend;
}

namespace App {

// The game as every driver runs it, whatever keeps its clock, feeds it input or shows it: the data
// folder, the game-services backend (the embedded board, or the network service at a URL), the house
// ads, the SDKs' work at the start of each frame, the start scene, and the order in which it all ends.
//
// A driver owns the platform (clock and input) and the renderer (presenter), and calls:
//   1. the constructor: makes the data folder and starts the backend; SessionError says why it could not;
//   2. Start(platform, renderer): the runtime, the active SDKs and the start scene, loaded at once;
//   3. Frame() once per frame, from its own loop or from a per-frame callback; a frame never blocks,
//      but for the wait that Options::waitForRequests asks for;
//   4. Stop(), before the platform and the renderer go: saves land, the scene objects go (they leave
//      the hub), then the services, the active SDKs and the runtime.
// The destructor stops a session still running. The service registry and the active SDKs are the
// process's, so one session runs at a time.
class GameSession {
public:
    // The local player when none is named; its save is the game's own "save.data".
    static constexpr const char* DefaultProfile = "Player";

    struct Options {
        std::filesystem::path dataDir;
        // The local player; each keeps its own save (SaveFileName) and cloud save, on one board.
        std::string profile = DefaultProfile;
        std::optional<std::string> gameServiceUrl; // the network service; the embedded board without it
        Sdk::Ads::HouseAdsOptions ads;
        // Every frame first waits (at most 10 s) for the backend's requests in hand, so a run on a
        // fixed clock plays the same whatever the network's latency.
        bool waitForRequests = false;
    };

    // The profile's local save in the data folder: "save.data" for the default profile, as always,
    // "save-<hex of the name>.data" for any other.
    static std::string SaveFileName(const std::string& profile);

    explicit GameSession(Options options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The backend chosen for this session; faults and made-up players go in before Start.
    Sdk::GameServices::IGameServicesBackend& GameServices() const { return *services; }
    const std::shared_ptr<Sdk::Ads::HouseAdsSdk>& Ads() const { return ads; }

    // Driver work at the start of every frame, in the order added, before the SDKs deliver their
    // answers: whatever those answers log is then stamped with this frame.
    void OnFrameStart(std::function<void()> hook);

    // Throws what loading the start scene throws; the session then still needs its Stop.
    Engine::Runtime& Start(Engine::IPlatform& platform, Engine::IRenderer* renderer = nullptr);
    bool Running() const { return runtime != nullptr; }
    // Throws std::logic_error outside Start … Stop.
    Engine::Runtime& Runtime() const;
    void Frame();
    // Waits for the saves being written on workers; the scene stays, to be looked at.
    void WaitForSaves();
    void Stop();

private:
    void FrameStart();

    Options options;
    std::shared_ptr<Sdk::GameServices::IGameServicesBackend> services;
    std::shared_ptr<Sdk::Ads::HouseAdsSdk> ads;
    std::vector<std::function<void()>> frameStartHooks;
    std::unique_ptr<Engine::Runtime> runtime;
};

// Why a session could not begin: the data folder or the chosen backend, in one line.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace App
