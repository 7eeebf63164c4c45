/*
 * Drives the ads manager against an in-process ads SDK whose clock moves only when a test advances
 * it. The fixture activates that SDK, creates the manager in a scene and hands it a policy the
 * test can change while it runs. Engine frames make the manager act, whereas SDK time makes videos
 * end, and many tests step the two separately to fix the order of events. The schedule tests tie
 * the SDK clock to game time and use one-second frames, so their results are whole seconds.
 */
#include "common/services/IronSourceManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "sdk/ads/AdsPlatform.h"
#include "sdk/ads/HouseAdsSdk.h"
#include "support/EngineHarness.h"

using namespace Tolvenark::Integration::IronSources;

namespace {

// The manager shares this object with the test, so flipping the flag takes effect in later frames
// without initializing again.
class Policy : public IAdsSettingsProvider {
public:
    bool AdDisabled() const override { return disabled; }
    bool disabled = false;
};

IronSourceManageSettings Configured(bool withBanner = true) {
    IronSourceManageSettings settings;
    settings.GoogleAppKey = "house-app-key";
    settings.AdsSettings = {{AdsTypes::Rewarded, "rewarded", false}, {AdsTypes::Interstitial, "interstitial", false}};
    if (withBanner) settings.AdsSettings.push_back({AdsTypes::Banner, "banner", false});
    // The first interstitial is due after 30 s and the following ones 60 s apart; the banner waits
    // 5 s.
    settings.InterstitialInterval = {30, 60};
    settings.BannerDelay = 5;
    return settings;
}

class IronSourceManagerTest : public ::testing::Test {
protected:
    explicit IronSourceManagerTest(float dt = 0.5f) : h(dt) {}

    void SetUp() override {
        Sdk::Ads::HouseAdsOptions options;
        // Zero durations remove waiting from loads and interstitials. Rewarded videos keep one
        // second, so a test can act while one is playing.
        options.RewardedLoadSeconds = 0;
        options.RewardedPlaySeconds = 1;
        options.InterstitialLoadSeconds = 0;
        options.InterstitialPlaySeconds = 0;
        options.BannerLoadSeconds = 0;
        // Activated before any manager exists, since Create initializes the manager at once and
        // that initializes the SDK.
        ads = std::make_shared<Sdk::Ads::HouseAdsSdk>(options);
        Sdk::Ads::AdsPlatform::Activate(ads);
    }
    void TearDown() override { Sdk::Ads::AdsPlatform::Deactivate(); }

    IronSourceManager& Create(IronSourceManageSettings settings = Configured()) {
        auto& manager =
            h.runtime.ActiveScene().CreateObject("Ads").AddComponent<IronSourceManager>(std::move(settings));
        manager.Initialize(policy);
        return manager;
    }
    // The ads clock follows game time, as the app's frame-start hook drives it.
    void DriveAdsClock() {
        h.runtime.AddFrameStartHook([this] { ads->Advance(Engine::Time::DeltaTime()); });
    }

    // Declared before the harness, so capturing starts before the engine is built and ends after
    // it is destroyed.
    TestSupport::LogCapture logs;
    TestSupport::EngineHarness h;
    std::shared_ptr<Sdk::Ads::HouseAdsSdk> ads;
    std::shared_ptr<Policy> policy = std::make_shared<Policy>();
};

TEST_F(IronSourceManagerTest, CreationAndInitializationLogTheirLinesAndInitialiseTheSdk) {
    auto& manager = Create();
    EXPECT_TRUE(manager.Initialized());
    EXPECT_TRUE(ads->Initialized());
    const auto info = logs.Texts(Engine::LogLevel::Info);
    const std::vector<std::string> expected = {"Awake IronSourceManager Start", "Awake IronSourceManager End",
                                               "Initialize IronSourceManager Start"};
    // The first three lines and the last are fixed; whatever is logged between them is left open,
    // apart from there being at least one line.
    ASSERT_GE(info.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + 3), expected);
    EXPECT_EQ(info.back(), "Initialize IronSourceManager End");
    EXPECT_FALSE(manager.ShouldShowConsent());
    EXPECT_TRUE(manager.ConsentDialogIsReady());
}

TEST_F(IronSourceManagerTest, BannerIsRequestedInTheFirstFrameAndShownOnlyAfterItsDelay) {
    auto& manager = Create();
    EXPECT_FALSE(ads->Banner().Loaded);
    h.Frames(1);
    EXPECT_TRUE(ads->Banner().Loaded); // requested in the first frame, not yet on screen
    EXPECT_FALSE(ads->Banner().Displayed);
    // Ten frames of 0.5 s bring game time to exactly 5.0, equal to the delay. The banner stays
    // hidden there and appears at 5.5, so the delay has to be exceeded, not just reached.
    h.Frames(9); // game time 5.0: not yet
    EXPECT_DOUBLE_EQ(Engine::Time::GameTime(), 5.0);
    EXPECT_FALSE(ads->Banner().Displayed);
    h.Frames(1); // 5.5
    EXPECT_TRUE(ads->Banner().Displayed);
    EXPECT_TRUE(manager.BannerState()->Shown);

    policy->disabled = true; // the policy hides it and keeps it hidden
    h.Frames(2);
    EXPECT_FALSE(ads->Banner().Displayed);
    EXPECT_FALSE(manager.BannerState()->Shown);
    policy->disabled = false;
    h.Frames(1);
    EXPECT_TRUE(ads->Banner().Displayed);
}

TEST_F(IronSourceManagerTest, WithoutABannerEntryNoBannerIsLoadedOrShown) {
    auto& manager = Create(Configured(false));
    // Twenty frames are 10 s, twice the banner delay, so a banner would have had time to appear.
    h.Frames(20);
    EXPECT_EQ(manager.BannerState(), nullptr);
    EXPECT_FALSE(ads->Banner().Displayed);
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Exception).empty());
}

TEST_F(IronSourceManagerTest, ARewardReachesItsHandlerInTheNextFrameExactlyOnce) {
    auto& manager = Create();
    h.Frames(1);
    std::vector<bool> calls;
    ASSERT_TRUE(manager.RewardedAdIsLoaded());
    manager.ShowRewardedAd([&](bool success) { calls.push_back(success); });
    // The two steps add up to 1.2 s, past the one-second video.
    ads->Advance(0.6);
    ads->Advance(0.6); // the video ends: the reward event fires here, outside any frame
    ads->Advance(0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Warning), std::vector<std::string>{"Process rewarded"});
    // The handler runs inside a frame, not inside the SDK event. Until then the reward is only
    // noted, which is why the list was still empty above.
    h.Frames(1);
    EXPECT_EQ(calls, std::vector<bool>{true});
    h.Frames(3);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(IronSourceManagerTest, RewardHandlerEdgeCases) {
    auto& manager = Create();
    h.Frames(1);
    int first = 0, second = 0, late = 0;

    // A show without an available video drops its handler.
    ads->ShowRewardedVideo(); // occupies the SDK: nothing available now
    manager.ShowRewardedAd([&](bool) { ++first; });
    // Frees the SDK again for the shows below. The frames that follow give a wrongly kept handler
    // the chance to run.
    ads->CloseSession();
    ads->Advance(0);
    h.Frames(2);
    EXPECT_EQ(first, 0);

    // A second show replaces the stored handler; two rewards before a frame apply once.
    manager.ShowRewardedAd([&](bool) { ++first; });
    ads->Advance(1);
    manager.ShowRewardedAd([&](bool) { ++second; });
    ads->Advance(1);
    h.Frames(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // A reward with no handler is cleared and reaches nobody later.
    ads->ShowRewardedVideo();
    ads->Advance(1);
    h.Frames(1);
    manager.ShowRewardedAd([&](bool) { ++late; });
    // SDK time does not advance here, so the new video cannot end. A call to late could only come
    // from the earlier reward.
    h.Frames(2);
    EXPECT_EQ(late, 0);
}

class IronSourceScheduleTest : public IronSourceManagerTest {
protected:
    IronSourceScheduleTest() : IronSourceManagerTest(1.0f) {}

    // Frames until game time reaches `seconds`, calling the interstitial operation at each.
    std::vector<int> ShownAt(IronSourceManager& manager, int seconds) {
        // A show is recognised by the change of the interval index, not by SDK events. The
        // operation is called after each frame, including the one that reaches the limit.
        std::vector<int> shown;
        while (Engine::Time::GameTime() < seconds) {
            h.Frames(1);
            const int before = manager.NextAdsShowIntervalIndex();
            manager.ShowInterstitialAdIfNeeded();
            if (manager.NextAdsShowIntervalIndex() != before)
                shown.push_back(static_cast<int>(Engine::Time::GameTime()));
        }
        return shown;
    }
};

TEST_F(IronSourceScheduleTest, InterstitialsFollowTheirScheduleAndTheLastIntervalRepeats) {
    DriveAdsClock();
    auto& manager = Create();
    // 30, then 30 + 60 = 90, then the last interval again: 150 and 210. The next would be 270,
    // beyond the 215 s watched.
    EXPECT_EQ(ShownAt(manager, 215), (std::vector<int>{30, 90, 150, 210}));
}

TEST_F(IronSourceScheduleTest, ARewardedVideoRestartsTheInterstitialClock) {
    DriveAdsClock();
    auto settings = Configured();
    settings.InterstitialInterval = {30};
    auto& manager = Create(settings);
    // No interstitial is asked for during these 100 s, so one is long overdue. Without the restart
    // it would show at 101 instead of 100 + 30 = 130.
    h.Frames(100);
    manager.ShowRewardedAd([](bool) {}); // at 100 s
    EXPECT_EQ(ShownAt(manager, 135), (std::vector<int>{130}));
}

TEST_F(IronSourceScheduleTest, ConfigurationErrors) {
    auto settings = Configured();
    // The id "rewarded" already belongs to the rewarded entry; a different ad type does not make
    // it acceptable.
    settings.AdsSettings.push_back({AdsTypes::Interstitial, "rewarded", false});
    h.runtime.ActiveScene().CreateObject("Ads").AddComponent<IronSourceManager>(settings);
    // This error arises while the component is being added, where it ends up in the log. The empty
    // interval list below is reported by an exception thrown to the caller.
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Exception),
              std::vector<std::string>{"Ad unit \"rewarded\" is configured twice"});

    auto empty = Configured();
    empty.InterstitialInterval.clear();
    auto& manager = Create(empty);
    EXPECT_THROW(manager.ShowInterstitialAdIfNeeded(), std::logic_error);
}

} // namespace
