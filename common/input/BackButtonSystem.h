#pragma once

#include "common/core/ITickSystemListener.h"
#include "common/input/IBackButtonListener.h"

#include <vector>

namespace Assets::Common::Scripts::Systems {

// Offers the back key, in the frame it goes down, to each listener in order until one consumes it.
// It never quits or pauses the app. A listener's error ends the walk for that frame.
class BackButtonSystem : public ITickSystemListener {
public:
    std::vector<Contracts::IBackButtonListener*> Listeners;

    std::optional<float> Interval() const override { return 0.0f; }
    void TickWithInterval() override;
};

} // namespace Assets::Common::Scripts::Systems
