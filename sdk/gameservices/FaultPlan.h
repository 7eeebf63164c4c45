#pragma once

#include <optional>
#include <vector>

#include "sdk/gameservices/RequestStatus.h"

namespace Sdk::GameServices {

// Faults a backend puts in front of its real work, for tests and scripted scenarios.
struct FaultPlan {
    // One outcome per interactive sign-in, in order; the last repeats. Empty: all succeed.
    std::vector<bool> SignInOutcomes;
    // The same for silent sign-ins.
    std::vector<bool> SilentSignInOutcomes;
    std::optional<RequestStatus> ScoresFailure; // every page of scores answers this (the service unreachable)
    std::optional<RequestStatus> OpenFailure;   // every saved-game open answers this
    std::optional<RequestStatus> ReadFailure;   // every saved-game read answers this
    std::optional<RequestStatus> CommitFailure; // every saved-game commit answers this
    int DelayFrames = 1;                        // frames between a call and its completion (at least 1)

    // The next outcome of a script, consuming it unless it is the last.
    static bool Take(std::vector<bool>& outcomes) {
        if (outcomes.empty()) return true;
        const bool outcome = outcomes.front();
        if (outcomes.size() > 1) outcomes.erase(outcomes.begin());
        return outcome;
    }
};

} // namespace Sdk::GameServices
