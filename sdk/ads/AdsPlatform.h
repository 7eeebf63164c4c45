#pragma once

#include <string_view>

#include "sdk/ads/IAdsSdk.h"
#include "sdk/core/ActivePlatform.h"

namespace Sdk::Ads {

// The one advertising backend the game talks to.
class AdsPlatform : public ActivePlatform<AdsPlatform, IAdsSdk> {
public:
    static constexpr std::string_view BackendKind = "ads";
};

} // namespace Sdk::Ads
