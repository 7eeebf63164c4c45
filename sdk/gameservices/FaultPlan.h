#pragma once

#include <optional>
#include <vector>

#include "sdk/gameservices/RequestStatus.h"

namespace Sdk::GameServices {

// Faults a backend puts in front of its real work, for tests and scripted scenarios.
struct FaultPlan {
    // One outcome per sign-in, interactive or silent, in order; the last repeats. Empty: all succeed.
    std::vector<bool> SignInOutcomes;
    std::optional<RequestStatus> OpenFailure;   // every saved-game open answers this
    std::optional<RequestStatus> ReadFailure;   // every saved-game read answers this
    std::optional<RequestStatus> CommitFailure; // every saved-game commit answers this
    int DelayFrames = 1; // frames between a call and its completion (at least 1)

    // The outcome of the next sign-in, consuming it unless it is the last.
    bool TakeSignInOutcome() {
        if (SignInOutcomes.empty()) return true;
        const bool outcome = SignInOutcomes.front();
        if (SignInOutcomes.size() > 1) SignInOutcomes.erase(SignInOutcomes.begin());
        return outcome;
    }
};

} // namespace Sdk::GameServices
