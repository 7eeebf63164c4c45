/*
 * Simulates rewarded videos, interstitials and banners on a private clock that moves only in
 * Advance. A load is a ready time on that clock; showing a full-screen ad uses that time up and
 * opens the single session. Init has to come first, since loads and shows before it only log a
 * warning. A rewarded video schedules its own next load when it ends, while an interstitial needs
 * another LoadInterstitial. Earned rewards wait in a list until Advance hands them to the
 * listeners.
 */
#include "sdk/ads/HouseAdsSdk.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"

namespace Sdk::Ads {

namespace {
constexpr const char* RewardedPlacementName = "DefaultRewardedVideo";

// An empty time means nothing was requested. The exact moment counts as reached, so a load of 0
// seconds is ready at once.
bool Reached(const std::optional<double>& readyAt, double now) { return readyAt && *readyAt <= now; }
} // namespace

HouseAdsSdk::HouseAdsSdk(HouseAdsOptions options) : options(std::move(options)) {
    const auto& o = this->options;
    for (double seconds : {o.RewardedLoadSeconds, o.RewardedPlaySeconds, o.InterstitialLoadSeconds,
                           o.InterstitialPlaySeconds, o.BannerLoadSeconds}) {
        // The negated test also rejects NaN, which fails the comparison.
        if (!(seconds >= 0)) throw std::invalid_argument("House ads durations must be zero or more seconds");
    }
}

void HouseAdsSdk::Init(const std::string& appKey) {
    if (appKey.empty()) throw std::invalid_argument("Ads application key is empty");
    if (initialized) {
        Engine::Log::Warning("House ads already initialised");
        return;
    }
    initialized = true;
    rewardedReadyAt = now + options.RewardedLoadSeconds;
    Engine::Log::Info("House ads initialised (local stand-in for a mediation SDK)");
}

void HouseAdsSdk::ValidateIntegration() {
    Engine::Log::Info(std::string("House ads integration: ") + (initialized ? "initialised" : "not initialised") +
                      ", reward listeners " + std::to_string(rewardListeners.size()) + ", banner " +
                      (bannerReadyAt ? "requested" : "not requested"));
}

bool HouseAdsSdk::IsRewardedVideoAvailable() const {
    return options.RewardedAvailable && initialized && !session && Reached(rewardedReadyAt, now);
}

void HouseAdsSdk::ShowRewardedVideo() {
    if (IsRewardedVideoAvailable()) StartSession(AdKind::RewardedVideo, rewardedReadyAt, options.RewardedPlaySeconds);
    else Engine::Log::Warning("House ads: no rewarded video available");
}

int HouseAdsSdk::AddRewardedListener(RewardListener listener) {
    const int id = nextListenerId++;
    rewardListeners.emplace_back(id, std::move(listener));
    return id;
}

void HouseAdsSdk::RemoveRewardedListener(int id) {
    std::erase_if(rewardListeners, [id](const auto& entry) { return entry.first == id; });
}

void HouseAdsSdk::LoadInterstitial() {
    if (!initialized) {
        Engine::Log::Warning("House ads: load before init ignored");
        return;
    }
    // A load that is pending or ready keeps its time; showing the interstitial clears it and makes
    // room for a new one.
    if (!interstitialReadyAt) interstitialReadyAt = now + options.InterstitialLoadSeconds;
}

bool HouseAdsSdk::IsInterstitialReady() const { return initialized && !session && Reached(interstitialReadyAt, now); }

void HouseAdsSdk::ShowInterstitial() {
    if (IsInterstitialReady()) StartSession(AdKind::Interstitial, interstitialReadyAt, options.InterstitialPlaySeconds);
    else Engine::Log::Warning("House ads: no interstitial ready");
}

void HouseAdsSdk::LoadBanner(BannerSize size, BannerPosition position) {
    if (!initialized) {
        Engine::Log::Warning("House ads: load before init ignored");
        return;
    }
    banner.Size = size;
    banner.Position = position;
    bannerReadyAt = now + options.BannerLoadSeconds;
}

void HouseAdsSdk::DisplayBanner() {
    banner.Displayed = true;
    bannerHidden = false;
}

void HouseAdsSdk::HideBanner() {
    banner.Displayed = false;
    bannerHidden = true;
}

float BannerView::HeightOn(int screenWidth, int screenHeight) const {
    // The integer 9/16 of the height caps the width used: 1080 by 1920 gives 1080 and a standard
    // banner of 169, while 1920 by 1080 gives 607 and 95.
    const int upright = std::min(screenWidth, std::max(screenHeight, 0) * 9 / 16);
    float shape = Size == BannerSize::Large       ? 90.0f / 320.0f
                  : Size == BannerSize::Rectangle ? 250.0f / 300.0f
                                                  : 50.0f / 320.0f;
    return std::round(static_cast<float>(upright) * shape);
}

float HouseAdsSdk::BannerBottomInset(int screenWidth, int screenHeight) const {
    const BannerView view = Banner();
    if (!view.Loaded || bannerHidden || view.Position != BannerPosition::Bottom) return 0;
    return view.HeightOn(screenWidth, screenHeight);
}

BannerView HouseAdsSdk::Banner() const {
    BannerView view = banner;
    view.Loaded = Reached(bannerReadyAt, now);
    return view;
}

void HouseAdsSdk::OnApplicationPause(bool isPaused) { paused = isPaused; }

bool HouseAdsSdk::TakeRewardOutcome() {
    auto& outcomes = options.RewardOutcomes;
    if (outcomes.empty()) return true;
    const bool outcome = outcomes.front();
    // The last outcome is kept and repeats: with true, false the first finished video pays and the
    // later ones do not.
    if (outcomes.size() > 1) outcomes.erase(outcomes.begin());
    return outcome;
}

void HouseAdsSdk::StartSession(AdKind kind, std::optional<double>& readyAt, double playSeconds) {
    readyAt.reset();
    session = AdSession{kind, playSeconds, playSeconds};
}

void HouseAdsSdk::EndSession(bool watchedToEnd) {
    // Needs an open session; the kind is copied because the reset below destroys it.
    const AdKind kind = session->Kind;
    session.reset();
    if (kind != AdKind::RewardedVideo) return;
    rewardedReadyAt = now + options.RewardedLoadSeconds;
    // An outcome is used up only by a video watched to its end, because the test stops early
    // otherwise.
    if (watchedToEnd && TakeRewardOutcome()) pendingRewards.push_back(Placement{RewardedPlacementName, "Reward", 1});
}

void HouseAdsSdk::CloseSession() {
    if (!session) return;
    EndSession(session->RemainingSeconds <= 0);
}

void HouseAdsSdk::Advance(double seconds) {
    if (!(seconds >= 0)) throw std::invalid_argument("Ads clock can only move forward");
    if (!paused) {
        now += seconds;
        if (session) {
            session->RemainingSeconds = std::max(0.0, session->RemainingSeconds - seconds);
            // The clock has already moved by the whole step, so after a step of 10 that ends a 5
            // second video, the next load counts from the end of the step.
            if (session->RemainingSeconds <= 0) EndSession(true);
        }
    }

    // Listeners may show the next ad or drop themselves; both lists are ours to hand out.
    auto rewards = std::move(pendingRewards);
    // A reward queued during delivery lands in this emptied list and goes out at the next Advance.
    pendingRewards.clear();
    for (const auto& placement : rewards) {
        // Looping over a copy keeps the iteration valid when a listener adds or removes entries;
        // such changes count from the next placement.
        auto listeners = rewardListeners;
        for (auto& [id, listener] : listeners) listener(placement);
    }
}

} // namespace Sdk::Ads
