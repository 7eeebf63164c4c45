#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "common/services/IAdsManager.h"
#include "common/services/IAdsSettingsProvider.h"
#include "common/services/IronSourceSettings.h"
#include "engine/core/Component.h"

namespace Sdk::Ads {
class IAdsSdk;
}

namespace Tolvenark::Integration::IronSources {

// The game's one door to the advertising SDK: rewarded videos on request, the banner after a
// delay, interstitials on a schedule. Rewards reach their handler in the next frame, never
// inside the SDK's event.
class IronSourceManager : public Engine::Component, public IAdsManager {
public:
    IronSourceManager() = default;
    explicit IronSourceManager(IronSourceManageSettings settings) : settings(std::move(settings)) {}

    // Called once by the host before the first frame; the SDK is the active ads backend.
    void Initialize(std::shared_ptr<IAdsSettingsProvider> adsSettingsProvider);
    bool Initialized() const { return initialized; }

    bool RewardedAdIsLoaded() const;
    // A video or an interstitial is on screen.
    bool AdIsShowing() const;
    // Without an available video nothing happens and the handler is dropped uncalled.
    void ShowRewardedAd(std::function<void(bool)> handleOnAdReward);
    void ShowInterstitialAdIfNeeded();

    bool ShouldShowConsent() const { return false; }
    bool ConsentDialogIsReady() const { return true; }
    void PrepareConsentDialog() {}
    void ShowConsentDialog() {}

    // The platform's pause and resume, forwarded to the SDK.
    void OnApplicationPause(bool isPaused) override;

    // Scene configuration; set before the component is created.
    std::optional<IronSourceManageSettings>& Settings() { return settings; }
    // The first configured banner entry, or null.
    const IronSourceAdsSettings* BannerState() const;
    std::int32_t NextAdsShowIntervalIndex() const { return nextAdsShowIntervalIndex; }

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    bool InterstitialAdIsRequired() const;
    bool InterstitialAdIsLoaded() const;
    void DisableAdsIfNeeded();
    void ProcessBanner();
    void LoadAds();
    void ApplyReward();
    void ProcessRewarded();
    IronSourceAdsSettings* BannerEntry();
    bool AdDisabled() const;

    std::shared_ptr<IAdsSettingsProvider> adsSettingsProvider;
    double previousAdsTime = 0;
    std::int32_t nextAdsShowIntervalIndex = 0;
    std::vector<std::pair<std::string, IronSourceAdsState>> adsStates; // in configuration order
    std::function<void(bool)> handleRewardAction;
    bool initialized = false;
    std::optional<IronSourceManageSettings> settings;
    std::optional<bool> applyRewardIsNeeded;
    std::optional<std::size_t> bannerState; // index into settings->AdsSettings

    std::shared_ptr<Sdk::Ads::IAdsSdk> sdk;
    int rewardListener = 0;
};

} // namespace Tolvenark::Integration::IronSources
