/*
 * Adds up frame time for each listener and calls it when the total reaches its interval. Tick sees
 * only the listeners gathered by the last UpdateRegistrations.
 */
#include "common/core/TickSystem.h"

#include "common/core/DiContainer.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Assets::Common::Scripts::Systems {

void TickSystem::UpdateRegistrations() {
    listeners.clear();
    intervals.clear();
    for (const auto& registration : DiContainer::GetRegistrations()) {
        ITickSystemListener* listener = registration.tickListener;
        if (!listener) continue;
        intervals[listener] = 0.0f;
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
    }
}

void TickSystem::Tick() {
    const float delta = Engine::Time::DeltaTime();
    for (ITickSystemListener* listener : listeners) {
        float& elapsed = intervals[listener];
        elapsed += delta;
        std::optional<float> interval = listener->Interval();
        // With an interval of 0.5 and frames of 0.2, the call comes on the third frame at 0.6.
        // Time also builds up while there is no interval, so setting one later may bring a call at
        // once.
        if (interval && elapsed >= *interval) {
            listener->TickWithInterval();
            elapsed = 0.0f; // time beyond the interval is dropped
        }
    }
}

} // namespace Assets::Common::Scripts::Systems
