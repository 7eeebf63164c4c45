#pragma once

#include "app/HeadlessScenario.h"
#include "engine/input/Input.h"

#include <cstdint>
#include <vector>

namespace Engine {
class Runtime;
}
namespace Sdk::Ads {
struct HouseAdsOptions;
}
namespace Sdk::GameServices {
class IGameServicesBackend;
}

namespace App {

// A scenario as both the headless runner and the window play it: its input events
// frame by frame (taps find the front-most active object of their name), its game-service faults
// and seeded players, its house-ad options.
class ScenarioInput {
public:
    ScenarioInput(Engine::Runtime& runtime, const HeadlessScenario& scenario) : runtime(runtime), scenario(scenario) {}

    void Poll(std::uint64_t frame, Engine::Input& input);
    // Whether the scenario has the application away, as its last pause event up to the polled frame said.
    bool Paused() const { return paused; }

    // `interactive`: a player at the window closes videos by hand; they still end by themselves.
    static Sdk::Ads::HouseAdsOptions AdOptions(const HeadlessScenario& scenario, bool interactive);
    // What every driver puts into the backend before the session starts: a scenario run's faults
    // and players, or, for a player's game on a board of this device's own, made-up neighbours; a
    // shared board never gets made-up players. Throws when the backend refuses a scenario's player
    // (a name too long for it): the scenario is then at fault.
    static void PrepareServices(const HeadlessScenario* scenario, Sdk::GameServices::IGameServicesBackend& services);
    // Random picks (the music clip) the same in every run of a scenario, on every platform; before
    // the session starts.
    static void SeedRandomPicks();

private:
    // Players are seeded into a local board only; on a shared one they are left out with a warning.
    static void ApplyServiceFaults(const HeadlessScenario& scenario, Sdk::GameServices::IGameServicesBackend& services);
    // Other players for a game on its own local board: a board the player climbs ad by ad (seeded
    // once per data folder, matched by name).
    static void SeedNeighbours(Sdk::GameServices::IGameServicesBackend& services);

    // The wall clock of a scripted run: 2026-01-01T00:00:00Z plus the run's time since its start.
    static constexpr std::int64_t ScenarioEpochMs = 1'767'225'600'000;
    static constexpr int TapFinger = 0;
    static constexpr std::uint64_t ScenarioSeed = 20261224;
    Engine::Runtime& runtime;
    const HeadlessScenario& scenario;
    std::size_t next = 0;
    std::vector<Engine::Touch> endingTaps;
    bool paused = false;
};

} // namespace App
