#pragma once

#include <memory>

#include "sdk/ads/IAdsSdk.h"

namespace Sdk::Ads {

// The one advertising backend the game talks to.
class AdsPlatform {
public:
    static void Activate(std::shared_ptr<IAdsSdk> sdk);
    static void Deactivate();
    static bool IsActive();
    // Throws while no backend is active.
    static IAdsSdk& Active();
};

} // namespace Sdk::Ads
