/*
 * Drives the ad SDK from the component's frame update. OnCreate turns the settings into pending
 * load flags and a banner index, Initialize connects the SDK, and from then on OnUpdate hides or
 * shows the banner, issues pending loads and delivers a waiting reward. The SDK's reward event
 * only sets applyRewardIsNeeded, which a later update turns into the handler's call. Rewarded
 * videos and interstitials share previousAdsTime, so showing either kind restarts the wait for the
 * next interstitial.
 */
#include "common/services/IronSourceManager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "sdk/ads/AdsPlatform.h"

namespace Tolvenark::Integration::IronSources {

namespace {
constexpr const char* AwakeStartLine = "Awake IronSourceManager Start";
constexpr const char* AwakeEndLine = "Awake IronSourceManager End";
constexpr const char* InitializeStartLine = "Initialize IronSourceManager Start";
constexpr const char* InitializeEndLine = "Initialize IronSourceManager End";
constexpr const char* ProcessRewardedLine = "Process rewarded";
} // namespace

void IronSourceManager::OnCreate() {
    Engine::Log::Info(AwakeStartLine);
    nextAdsShowIntervalIndex = 0;
    // The first interstitial interval counts from creation, not from Initialize.
    previousAdsTime = Engine::Time::GameTime();
    adsStates.clear();
    bannerState.reset();
    if (settings) {
        for (const auto& entry : settings->AdsSettings) {
            // Ids are compared whatever the type, so a rewarded and a banner entry sharing one id
            // are rejected too.
            const bool taken = std::any_of(adsStates.begin(), adsStates.end(),
                                           [&](const auto& state) { return state.first == entry.Id; });
            if (taken) throw std::invalid_argument("Ad unit \"" + entry.Id + "\" is configured twice");
            adsStates.emplace_back(entry.Id, IronSourceAdsState{entry.Type, true});
        }
        const auto& entries = settings->AdsSettings;
        const auto banner = std::find_if(entries.begin(), entries.end(),
                                         [](const IronSourceAdsSettings& e) { return e.Type == AdsTypes::Banner; });
        // An index, not a pointer, so BannerEntry can recheck it against the list on each use.
        // Types Rewarded, Banner, Banner store 1.
        if (banner != entries.end()) bannerState = static_cast<std::size_t>(banner - entries.begin());
    }
    Engine::Log::Info(AwakeEndLine);
}

// Both checks run before any member changes, so a throw leaves the manager as it was.
void IronSourceManager::Initialize(std::shared_ptr<IAdsSettingsProvider> provider) {
    if (!provider) throw std::invalid_argument("IronSourceManager needs an ads settings provider");
    if (!settings) throw std::logic_error("IronSourceManager has no settings");
    adsSettingsProvider = std::move(provider);
    Engine::Log::Info(InitializeStartLine);
    sdk = Sdk::Ads::AdsPlatform::Shared();
    sdk->Init(settings->GoogleAppKey);
    sdk->ValidateIntegration();
    initialized = true;
    // 0 means no listener; a repeated Initialize therefore does not register a second one. The
    // lambda holds `this`, which is why OnDestroy removes it.
    if (rewardListener == 0)
        rewardListener = sdk->AddRewardedListener([this](const Sdk::Ads::Placement&) { ProcessRewarded(); });
    Engine::Log::Info(InitializeEndLine);
}

void IronSourceManager::OnApplicationPause(bool isPaused) {
    // Before Initialize there is no sdk pointer yet, so the call goes to the active backend, if
    // there is one.
    if (sdk) sdk->OnApplicationPause(isPaused);
    else if (Sdk::Ads::AdsPlatform::IsActive()) Sdk::Ads::AdsPlatform::Active().OnApplicationPause(isPaused);
}

void IronSourceManager::OnUpdate() {
    // The banner and load steps below use settings and sdk unchecked and rely on this guard:
    // initialized is set only after sdk has been obtained.
    if (!settings || !initialized) return;
    DisableAdsIfNeeded();
    ProcessBanner();
    LoadAds();
    ApplyReward();
}

void IronSourceManager::OnDestroy() {
    if (sdk && rewardListener != 0) sdk->RemoveRewardedListener(rewardListener);
    rewardListener = 0;
}

IronSourceAdsSettings* IronSourceManager::BannerEntry() {
    if (!settings || !bannerState || *bannerState >= settings->AdsSettings.size()) return nullptr;
    return &settings->AdsSettings[*bannerState];
}

const IronSourceAdsSettings* IronSourceManager::BannerState() const {
    return const_cast<IronSourceManager*>(this)->BannerEntry();
}

bool IronSourceManager::AdDisabled() const { return adsSettingsProvider && adsSettingsProvider->AdDisabled(); }

void IronSourceManager::DisableAdsIfNeeded() {
    auto* banner = BannerEntry();
    // Shown limits the hide call to the change itself; once ads are allowed again, ProcessBanner
    // sees it false and displays the banner anew.
    if (AdDisabled() && banner && banner->Shown) {
        sdk->HideBanner();
        banner->Shown = false;
    }
}

void IronSourceManager::ProcessBanner() {
    auto* banner = BannerEntry();
    // The comparison is strict: with a delay of 30 the banner still waits at exactly 30 seconds.
    if (Engine::Time::GameTime() > static_cast<double>(settings->BannerDelay) && banner && !banner->Shown &&
        !AdDisabled()) {
        sdk->DisplayBanner();
        banner->Shown = true;
    }
}

void IronSourceManager::LoadAds() {
    for (auto& [id, state] : adsStates) {
        if (!state.LoadIsRequired) continue;
        // Cleared before the request, so an entry of unknown type throws once rather than in every
        // frame; entries after it keep their flags for the next pass.
        state.LoadIsRequired = false;
        switch (state.Type) {
        case AdsTypes::Banner: sdk->LoadBanner(Sdk::Ads::BannerSize::Banner, Sdk::Ads::BannerPosition::Bottom); break;
        case AdsTypes::Rewarded: break; // the SDK keeps rewarded videos loaded by itself
        case AdsTypes::Interstitial: sdk->LoadInterstitial(); break;
        default:
            throw std::out_of_range("Unknown ad type " + std::to_string(static_cast<std::int32_t>(state.Type)) +
                                    " for \"" + id + "\"");
        }
    }
}

void IronSourceManager::ApplyReward() {
    if (!applyRewardIsNeeded) return;
    // Cleared before the call: a handler that throws is not retried every frame, and one that
    // starts the next video keeps the handler it stored.
    const bool reward = *applyRewardIsNeeded;
    // A moved-from std::function has an unspecified value, hence the explicit null afterwards.
    auto handler = std::move(handleRewardAction);
    handleRewardAction = nullptr;
    applyRewardIsNeeded.reset();
    if (handler) handler(reward);
}

void IronSourceManager::ProcessRewarded() {
    // A flag, not a counter: two events before the next update give one handler call.
    applyRewardIsNeeded = true;
    Engine::Log::Warning(ProcessRewardedLine);
}

bool IronSourceManager::RewardedAdIsLoaded() const { return sdk && sdk->IsRewardedVideoAvailable(); }

bool IronSourceManager::AdIsShowing() const { return sdk && sdk->IsShowingAd(); }

void IronSourceManager::ShowRewardedAd(std::function<void(bool)> handleOnAdReward) {
    if (!RewardedAdIsLoaded()) return;
    previousAdsTime = Engine::Time::GameTime();
    // Replaces a handler still waiting from an earlier video; the stored one runs only after a
    // reward event.
    handleRewardAction = std::move(handleOnAdReward);
    sdk->ShowRewardedVideo();
}

bool IronSourceManager::InterstitialAdIsRequired() const {
    const auto& intervals = settings->InterstitialInterval;
    if (intervals.empty()) throw std::logic_error("InterstitialInterval needs at least one entry");
    const auto index = static_cast<std::size_t>(std::max(nextAdsShowIntervalIndex, 0));
    // Intervals 60 and 120 give 60 for index 0, and 120 for index 1 and every later one.
    const double interval = index < intervals.size() ? intervals[index] : intervals.back();
    const double elapsed = Engine::Time::GameTime() - previousAdsTime;
    if (elapsed < interval) return false;
    return !AdDisabled();
}

bool IronSourceManager::InterstitialAdIsLoaded() const { return sdk && sdk->IsInterstitialReady(); }

void IronSourceManager::ShowInterstitialAdIfNeeded() {
    if (!settings || !sdk) return;
    if (!InterstitialAdIsRequired() || !InterstitialAdIsLoaded()) return;
    sdk->ShowInterstitial();
    // The index and the clock advance only after a show, so an interstitial that was due but not
    // loaded is tried again at the next call.
    ++nextAdsShowIntervalIndex;
    previousAdsTime = Engine::Time::GameTime();
    // LoadAds requested the first interstitial and cleared its flag for good, so the following one
    // is requested here.
    sdk->LoadInterstitial();
}

} // namespace Tolvenark::Integration::IronSources
