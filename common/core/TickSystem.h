#pragma once

#include "common/core/ITickSystemListener.h"

#include <unordered_map>
#include <vector>

namespace Assets::Common::Scripts::Systems {

// Calls each registered tick listener whenever its interval of game time has elapsed.
// The host's per-frame handler is the only caller of Tick.
class TickSystem {
public:
    // Rebuilds the listener set from the registry; every listener starts again from 0.
    void UpdateRegistrations();
    // One frame of interval accounting. A listener's error ends this Tick and reaches the caller.
    void Tick();

    const std::vector<ITickSystemListener*>& Listeners() const { return listeners; }

private:
    std::vector<ITickSystemListener*> listeners;
    std::unordered_map<ITickSystemListener*, float> intervals;
};

} // namespace Assets::Common::Scripts::Systems
