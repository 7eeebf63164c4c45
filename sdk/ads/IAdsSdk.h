#pragma once

// Advertising-mediation SDK, as the game calls it.
//
// The only backend in this tree, HouseAdsSdk, is a stand-in for a real mediation SDK: it serves
// our own house ads locally, on a clock the owner advances. A phone build replaces it with a
// binding to a real mediation SDK behind this same interface.
//
// Implemented (HouseAdsSdk):
//  - initialisation with an application key; integration check (a log line)
//  - rewarded videos: available a configured load time after init and after each show; a show
//    is an ad session that ends after a configured play time (headless) or when the viewer
//    closes it (window), then grants or withholds the reward; the reward event
//  - interstitials: load, ready, show
//  - the banner: load (size, position), display, hide; the strip it covers at the bottom
//  - pause forwarding: the ad clock stands still while paused
//  - whether a full-screen ad is on screen
// Missing:
//  - ad networks, mediation waterfalls, bidding, revenue and impression data
//  - consent and privacy flows, placements with capping and pacing, offerwall, segments
//  - ad-closed / ad-opened / load-failed events (the game listens only for the reward)
//
// Threading: calls and events belong to the frame thread. Events are raised only inside
// Advance, which the owner calls once per frame, never inside the call that caused them.

#include <functional>
#include <string>

namespace Sdk::Ads {

enum class BannerSize { Banner, Large, Rectangle };
enum class BannerPosition { Top, Bottom };

// What a granted reward is for; the game ignores it.
struct Placement {
    std::string Name;
    std::string RewardName;
    int RewardAmount = 0;
};

class IAdsSdk {
public:
    using RewardListener = std::function<void(const Placement& placement)>;

    virtual ~IAdsSdk() = default;

    // Throws on an empty key. Every ad unit starts loading.
    virtual void Init(const std::string& appKey) = 0;
    virtual void ValidateIntegration() = 0;

    virtual bool IsRewardedVideoAvailable() const = 0;
    // Ignored, with a warning, while no video is available.
    virtual void ShowRewardedVideo() = 0;
    // Returns an id for RemoveRewardedListener.
    virtual int AddRewardedListener(RewardListener listener) = 0;
    virtual void RemoveRewardedListener(int id) = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial() = 0;

    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    // A banner displayed before it has loaded appears once it has.
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;
    // Screen pixels a loaded banner takes along the bottom edge of a screen of this size, from its
    // load on (so the game's bottom bar is above it before it first shows) until it is hidden; 0 for
    // a banner elsewhere, none, or one hidden. The game keeps its own bottom bar above it.
    virtual float BannerBottomInset(int screenWidth, int screenHeight) const = 0;

    // A full-screen ad (a video or an interstitial) is on screen, from its show to its end.
    virtual bool IsShowingAd() const = 0;

    virtual void OnApplicationPause(bool paused) = 0;

    // Moves the ad clock on and raises the events now due.
    virtual void Advance(double seconds) = 0;
};

} // namespace Sdk::Ads
