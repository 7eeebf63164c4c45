#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "sdk/gameservices/IGameServices.h"

namespace Sdk::GameServices {

// A game-services backend as the program that owns it sees it: the game's calls, and what a driver
// of the game asks of the backend itself. Which backend a run gets is decided by GameServicesBackends.
class IGameServicesBackend : public IGameServices {
public:
    struct SeededScore {
        std::string Name;
        std::int64_t Score = 0;
    };

    // True when the board lives in this machine's data folder, so made-up players reach nobody else.
    virtual bool HasLocalBoard() const = 0;
    // Other players' scores on a local board, matched by display name and created when missing; a
    // player keeps the best of its stored and seeded score. Throws std::logic_error on a shared board.
    virtual void SeedScores(const std::string& leaderboardId, std::span<const SeededScore> players) = 0;
    // Waits until no request is in hand or queued (retries not yet due don't count); false when the
    // timeout came first. A backend that does its work inside the call is always idle.
    virtual bool WaitIdle(std::chrono::milliseconds timeout) = 0;
    // The network is back (the platform says so): whatever waits out a retry delay is due now. A
    // backend that does its work inside the call has nothing waiting.
    virtual void RetryNow() = 0;
    // Where the backend's own stamps (a score reached, a saved game modified) come from, in ms since
    // the Unix epoch; the system clock unless set. A scripted run sets its own, so its trace repeats.
    // A backend whose service stamps them ignores it.
    virtual void SetClock(std::function<std::int64_t()> nowMs) { (void)nowMs; }
};

} // namespace Sdk::GameServices
