#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvenark::Integration::IronSources {

enum class AdsTypes : std::int32_t { Interstitial = 0, Rewarded = 1, Banner = 2 };

// One configured ad unit.
struct IronSourceAdsSettings {
    AdsTypes Type = AdsTypes::Interstitial;
    std::string Id;     // unique among the entries
    bool Shown = false; // banner only: on screen now; set and cleared by the manager
};

// The manager's scene configuration.
struct IronSourceManageSettings {
    std::string GoogleAppKey;
    std::vector<IronSourceAdsSettings> AdsSettings;
    // Seconds before the 1st, 2nd, ... interstitial; the last applies to every later one.
    std::vector<std::int32_t> InterstitialInterval;
    float BannerDelay = 0; // game seconds since start before the banner shows
};

// Run-time state of one configured entry.
struct IronSourceAdsState {
    AdsTypes Type = AdsTypes::Interstitial;
    bool LoadIsRequired = true;
};

} // namespace Tolvenark::Integration::IronSources
