/*
 * Drives HouseAdsSdk by a simulated clock: time passes only through Advance, so loading and
 * playing can be checked to the second without waiting. Init starts the loading of a rewarded
 * video, showing one opens a session, and the session ends when its play time is used up or when
 * it is closed. Rewards arrive through a listener during an Advance. Interstitials and banners
 * share the clock but load only on request.
 */
#include "sdk/ads/HouseAdsSdk.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Sdk::Ads;

namespace {

// The durations differ from one another, so a test notices when one of them is used in place of
// another.
HouseAdsOptions Options() {
    HouseAdsOptions options;
    options.RewardedLoadSeconds = 2;
    options.RewardedPlaySeconds = 5;
    options.InterstitialLoadSeconds = 1;
    options.InterstitialPlaySeconds = 3;
    options.BannerLoadSeconds = 0.5;
    return options;
}

// The listener captures this, so a Counter must stay where it is and live for as long as the SDK
// may still call it.
struct Counter {
    explicit Counter(IAdsSdk& sdk) {
        sdk.AddRewardedListener([this](const Placement& placement) {
            ++rewards;
            lastPlacement = placement.Name;
        });
    }
    int rewards = 0;
    std::string lastPlacement;
};

TEST(HouseAdsSdk, RewardedVideoLoadsPlaysAndRewardsOnceInALaterAdvance) {
    HouseAdsSdk sdk(Options());
    Counter counter(sdk);
    EXPECT_FALSE(sdk.IsRewardedVideoAvailable()); // not before init
    // Time that passes before Init does not count towards loading.
    sdk.Advance(10);
    EXPECT_FALSE(sdk.IsRewardedVideoAvailable());

    sdk.Init("house-key");
    sdk.Advance(1.9);
    EXPECT_FALSE(sdk.IsRewardedVideoAvailable());
    // Brings the total since Init to the full load time of 2 seconds; at 1.9 the video was still
    // missing.
    sdk.Advance(0.1);
    ASSERT_TRUE(sdk.IsRewardedVideoAvailable());

    sdk.ShowRewardedVideo();
    ASSERT_TRUE(sdk.Session().has_value());
    EXPECT_EQ(sdk.Session()->Kind, AdKind::RewardedVideo);
    EXPECT_FALSE(sdk.IsRewardedVideoAvailable());
    sdk.Advance(4);
    // Of 5 seconds 4 have been played. The reward comes only with the last one, and the further
    // Advance after it must not repeat it.
    EXPECT_DOUBLE_EQ(sdk.Session()->RemainingSeconds, 1);
    EXPECT_EQ(counter.rewards, 0);
    sdk.Advance(1);
    EXPECT_FALSE(sdk.Session().has_value());
    EXPECT_EQ(counter.rewards, 1);
    EXPECT_EQ(counter.lastPlacement, "DefaultRewardedVideo");
    sdk.Advance(1);
    EXPECT_EQ(counter.rewards, 1);

    // The next video loads by itself.
    EXPECT_FALSE(sdk.IsRewardedVideoAvailable());
    // The second since the end of the first video plus this one make up the 2 seconds of loading.
    sdk.Advance(1);
    EXPECT_TRUE(sdk.IsRewardedVideoAvailable());
}

TEST(HouseAdsSdk, RewardsAreWithheldByScriptOrWhenClosedEarly) {
    auto options = Options();
    options.RewardOutcomes = {false, true};
    HouseAdsSdk sdk(options);
    Counter counter(sdk);
    sdk.Init("house-key");
    // Loads for 2 seconds, plays for the given time and closes. After the full 5 seconds the
    // session has already ended, so the close matters only for shorter times. The final Advance of
    // 0 gives a pending reward the chance to arrive without moving the clock.
    auto watch = [&](double seconds) {
        sdk.Advance(2); // load
        sdk.ShowRewardedVideo();
        sdk.Advance(seconds);
        sdk.CloseSession();
        sdk.Advance(0);
    };
    // The four rounds use the outcomes false, none, true and true again, which makes two rewards.
    watch(5); // scripted: withheld
    EXPECT_EQ(counter.rewards, 0);
    watch(4); // closed a second early: withheld, script not consumed
    EXPECT_EQ(counter.rewards, 0);
    watch(5);
    watch(5); // last outcome repeats
    EXPECT_EQ(counter.rewards, 2);
}

TEST(HouseAdsSdk, NoRewardedVideoWhenConfiguredUnavailable) {
    auto options = Options();
    options.RewardedAvailable = false;
    HouseAdsSdk sdk(options);
    sdk.Init("house-key");
    sdk.Advance(60);
    EXPECT_FALSE(sdk.IsRewardedVideoAvailable());
    // Showing without an available video opens no session and does not throw.
    sdk.ShowRewardedVideo();
    EXPECT_FALSE(sdk.Session().has_value());
}

TEST(HouseAdsSdk, ThePausedClockStandsStill) {
    HouseAdsSdk sdk(Options());
    sdk.Init("house-key");
    sdk.OnApplicationPause(true);
    // However long, time during the pause is dropped and not made up later: after resuming, the
    // full 2 seconds are still needed.
    sdk.Advance(100);
    EXPECT_FALSE(sdk.IsRewardedVideoAvailable());
    sdk.OnApplicationPause(false);
    sdk.Advance(2);
    EXPECT_TRUE(sdk.IsRewardedVideoAvailable());
}

TEST(HouseAdsSdk, InterstitialAndBannerFollowTheirLoadTimes) {
    HouseAdsSdk sdk(Options());
    sdk.LoadInterstitial(); // before init: ignored
    sdk.Init("house-key");
    EXPECT_FALSE(sdk.IsInterstitialReady());
    sdk.LoadInterstitial();
    sdk.LoadBanner(BannerSize::Banner, BannerPosition::Bottom);
    // A banner may be displayed before it has loaded; the two flags are separate, and Loaded
    // follows once 0.5 seconds have passed.
    sdk.DisplayBanner();
    EXPECT_TRUE(sdk.Banner().Displayed);
    EXPECT_FALSE(sdk.Banner().Loaded);
    // One second is just enough for the interstitial.
    sdk.Advance(1);
    EXPECT_TRUE(sdk.Banner().Loaded);
    ASSERT_TRUE(sdk.IsInterstitialReady());

    sdk.ShowInterstitial();
    EXPECT_EQ(sdk.Session()->Kind, AdKind::Interstitial);
    EXPECT_FALSE(sdk.IsInterstitialReady());
    sdk.Advance(3);
    EXPECT_FALSE(sdk.Session().has_value());
    // Unlike the rewarded video, which loads again by itself.
    EXPECT_FALSE(sdk.IsInterstitialReady()); // the caller loads the next one

    sdk.HideBanner();
    EXPECT_FALSE(sdk.Banner().Displayed);
}

TEST(HouseAdsSdk, RefusesBadInput) {
    HouseAdsSdk sdk(Options());
    EXPECT_THROW(sdk.Init(""), std::invalid_argument);
    // A refused Init must leave the SDK uninitialized.
    EXPECT_FALSE(sdk.Initialized());
    EXPECT_THROW(sdk.Advance(-1), std::invalid_argument);
    auto options = Options();
    options.RewardedPlaySeconds = -1;
    // A negative duration is refused by the constructor, before any clock runs.
    EXPECT_THROW(HouseAdsSdk{options}, std::invalid_argument);
}

} // namespace
