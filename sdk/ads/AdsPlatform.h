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
    // Throws while no backend is active; Shared keeps the backend alive for its holder.
    static IAdsSdk& Active();
    static std::shared_ptr<IAdsSdk> Shared();
};

} // namespace Sdk::Ads
