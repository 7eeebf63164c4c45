#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "sdk/ads/IAdsSdk.h"

namespace Sdk::Ads {

struct HouseAdsOptions {
    bool RewardedAvailable = true; // false: no rewarded video ever loads
    double RewardedLoadSeconds = 2.0;
    double RewardedPlaySeconds = 5.0;
    // One outcome per finished rewarded video, in order; the last repeats. Empty: always granted.
    std::vector<bool> RewardOutcomes;
    double InterstitialLoadSeconds = 1.0;
    double InterstitialPlaySeconds = 3.0;
    double BannerLoadSeconds = 0.5;
};

enum class AdKind { RewardedVideo, Interstitial };

// A full-screen ad now playing, as the window draws it.
struct AdSession {
    AdKind Kind = AdKind::RewardedVideo;
    double DurationSeconds = 0;
    double RemainingSeconds = 0;
};

struct BannerView {
    bool Loaded = false;
    bool Displayed = false; // asked to be on screen; drawn once loaded
    BannerSize Size = BannerSize::Banner;
    BannerPosition Position = BannerPosition::Bottom;

    // The house banner spans the screen's width in its size's shape (320 × 50, 320 × 90, 300 × 250),
    // but is never taller than on the screen held upright: a landscape screen gets the strip a
    // portrait one of the same height would.
    float HeightOn(int screenWidth, int screenHeight) const;
};

// Local house ads: the stand-in backend described in IAdsSdk.h.
class HouseAdsSdk final : public IAdsSdk {
public:
    explicit HouseAdsSdk(HouseAdsOptions options = {});

    void Init(const std::string& appKey) override;
    void ValidateIntegration() override;

    bool IsRewardedVideoAvailable() const override;
    void ShowRewardedVideo() override;
    int AddRewardedListener(RewardListener listener) override;
    void RemoveRewardedListener(int id) override;

    void LoadInterstitial() override;
    bool IsInterstitialReady() const override;
    void ShowInterstitial() override;

    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DisplayBanner() override;
    void HideBanner() override;
    float BannerBottomInset(int screenWidth, int screenHeight) const override;

    bool IsShowingAd() const override { return session.has_value(); }

    void OnApplicationPause(bool paused) override;

    void Advance(double seconds) override;

    // The ad on screen, if any.
    std::optional<AdSession> Session() const { return session; }
    // The viewer closed the ad: a video closed before its end withholds the reward.
    void CloseSession();
    BannerView Banner() const;
    bool Initialized() const { return initialized; }
    bool Paused() const { return paused; }

private:
    // Plays the loaded ad of `kind`, which has to load again for the next one.
    void StartSession(AdKind kind, std::optional<double>& readyAt, double playSeconds);
    void EndSession(bool watchedToEnd);
    bool TakeRewardOutcome();

    HouseAdsOptions options;
    bool initialized = false;
    bool paused = false;
    double now = 0;

    std::optional<double> rewardedReadyAt;
    std::optional<double> interstitialReadyAt;
    std::optional<double> bannerReadyAt;
    BannerView banner;
    bool bannerHidden = false; // by HideBanner, until the next DisplayBanner
    std::optional<AdSession> session;
    std::vector<Placement> pendingRewards;

    std::vector<std::pair<int, RewardListener>> rewardListeners;
    int nextListenerId = 1;
};

} // namespace Sdk::Ads
