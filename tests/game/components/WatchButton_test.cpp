/*
 * Drives the rewarded-video button and the ads counter through scripted touches, hub messages and
 * a fake ads backend. A press sinks the button's container, springs it back, brings up the cover
 * and then asks for the video; the reward arrives separately, when a test calls Grant, and ends up
 * in the shared GameState. Both components must have their Initialize routine run before they
 * react, and several tests check that nothing happens earlier. Touches are scheduled by absolute
 * frame number, so they have to be set up before the frame in which they count.
 */
#include "support/SceneFixture.h"
#include "support/TempFolder.h"

#include "common/core/IInitializable.h"
#include "common/services/IronSourceManager.h"
#include "common/services/LeaderboardManager.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/components/AdsCounterComponent.h"
#include "game/components/TransitionScreenComponent.h"
#include "game/components/WatchButton.h"
#include "game/managers/GameManager.h"
#include "game/messages/PlayStartUiAnimationMessage.h"
#include "game/models/GameState.h"
#include "sdk/ads/AdsPlatform.h"
#include "sdk/gameservices/EmbeddedGameServices.h"
#include "sdk/gameservices/GameServicesPlatform.h"

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Assets::Scripts::Components;
using namespace Tolvenark::Integration::IronSources;
using Assets::Common::Scripts::Contracts::IInitializable;
using Assets::Common::Scripts::Systems::DiContainer;
using Assets::Scripts::Models::States::GameState;

// An ads backend whose rewarded video comes and goes on demand.
class SwitchableAds : public Sdk::Ads::IAdsSdk {
public:
    void Init(const std::string&) override {}
    void ValidateIntegration() override {}
    bool IsRewardedVideoAvailable() const override { return available; }
    // Only counts the request. No reward follows by itself, so a test can look at the state
    // between the video being asked for and Grant.
    void ShowRewardedVideo() override { ++shows; }
    int AddRewardedListener(RewardListener listener) override {
        // Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer
        // listener.
        listeners[++lastId] = std::move(listener);
        return lastId;
    }
    void RemoveRewardedListener(int id) override { listeners.erase(id); }
    void LoadInterstitial() override {}
    bool IsInterstitialReady() const override { return false; }
    void ShowInterstitial() override {}
    void LoadBanner(Sdk::Ads::BannerSize, Sdk::Ads::BannerPosition) override {}
    void DisplayBanner() override {}
    void HideBanner() override {}
    float BannerBottomInset(int, int) const override { return 0; }
    bool IsShowingAd() const override { return false; }
    void OnApplicationPause(bool) override {}
    void Advance(double) override {}

    void Grant() {
        for (auto& [id, listener] : listeners) listener(Sdk::Ads::Placement{});
    }

    // Read afresh by every availability query, so a test can flip it between frames without
    // telling anyone.
    bool available = true;
    int shows = 0;

private:
    std::map<int, RewardListener> listeners;
    int lastId = 0;
};

class NeverDisabled : public IAdsSettingsProvider {
public:
    bool AdDisabled() const override { return false; }
};

// Used both to name the layer and to place the button's collider on it; the two must stay the same
// number.
constexpr int ButtonsLayer = 8;

class WatchButtonTest : public SceneTests::SceneFixture {
protected:
    WatchButtonTest() : SceneFixture(0.05f) {
        Engine::LayerMask::SetLayerName(ButtonsLayer, "Buttons");
        h.platform.SetInputScript(input.AsScript());
        // The backend and the game services are activated before the ads manager is created. Both
        // activations are global, which is why the destructor undoes them.
        Sdk::Ads::AdsPlatform::Activate(ads);
        services = std::make_shared<Sdk::GameServices::EmbeddedGameServices>(folder.Path(), "Me");
        Sdk::GameServices::GameServicesPlatform::Activate(services);

        auto& camera = Object("Camera");
        // The camera and the button's container share x 0 and y 1, which puts the button in the
        // middle of the view, where Centre touches it.
        camera.GetTransform().SetPosition({0, 1, -10});
        camera.AddComponent<Engine::Camera>();

        IronSourceManageSettings settings;
        settings.GoogleAppKey = "key";
        settings.AdsSettings = {{AdsTypes::Rewarded, "rewarded", false}};
        settings.InterstitialInterval = {1000};
        adsManager = &Object("Ads").AddComponent<IronSourceManager>(settings);
        adsManager->Initialize(std::make_shared<NeverDisabled>());

        auto& coverObject = Object("TransitionScreen");
        coverObject.AddComponent<Engine::Image>();
        cover = &coverObject.AddComponent<TransitionScreenComponent>();
        // At 0.05 per frame a cover ramp lasts four frames, which leaves room to observe the press
        // before the video is requested.
        cover->transitionDuration = 0.2f;

        auto& container = Object("ButtonContainer");
        container.GetTransform().SetPosition({0, 1, 0});
        auto& buttonObject = Object("WatchButton", &container.GetTransform());
        buttonObject.AddComponent<Engine::BoxCollider>().layer = ButtonsLayer;
        auto base = std::make_shared<Engine::Material>("Base");
        body = std::make_shared<Engine::Material>("Body");
        // The order of the materials matters: body is at index 1, the slot that BodyColor and the
        // property block check read.
        renderer = &buttonObject.AddComponent<Engine::MeshRenderer>(
            Engine::MeshKind::Cylinder, std::vector<std::shared_ptr<Engine::Material>>{base, body});
        auto controller = std::make_shared<Engine::AnimatorController>();
        controller->states = {{"Closed", 1, true, ""}, {"PlayButtonStartAnimation", 1, true, ""}};
        // The "Opened" trigger leads from the closed state to the start animation; the glow test
        // relies on this step.
        controller->transitions = {{"Closed", "Opened", "PlayButtonStartAnimation"}};
        animator = &buttonObject.AddComponent<Engine::Animator>(controller);
        auto& glowObject = buttonObject.CreateChild("Glow");
        // Starts switched off, so finding it active later proves that the button turned it on.
        glowObject.SetActive(false);
        glow = &glowObject.AddComponent<Engine::ParticleSystem>();
        button = &buttonObject.AddComponent<WatchButton>();
        button->parentContainer = &container.GetTransform();
        button->transitionScreenComponent = cover;
        button->glowParticleSystem = glow;
        button->enableColor = Engine::Color::Green();
        button->disabledColor = Engine::Color::Red();

        state = std::make_shared<GameState>();
        DiContainer::RegisterInstance(state);
        DiContainer::RegisterInstance(*adsManager);
        // Has to come before the GameManager below, whose constructor call dereferences this
        // pointer.
        leaderboard = &DiContainer::RegisterInstance(
            std::make_shared<Assets::Common::Scripts::Managers::LeaderboardManager>(*hub));
        DiContainer::RegisterInstance(
            std::make_shared<Assets::Scripts::Managers::GameManager>(*state, *hub, *leaderboard, *factory));
    }
    ~WatchButtonTest() override {
        Sdk::Ads::AdsPlatform::Deactivate();
        Sdk::GameServices::GameServicesPlatform::Deactivate();
        // Layer names are global too, so the name given in the constructor must not carry over
        // into the next test.
        Engine::LayerMask::ResetNames();
    }

    // Runs the button's initialisation routine to its end, as the start sequence does.
    void InitializeButton() {
        // Initialize hands back a routine, so the host has to run it inside a frame; the call goes
        // through the IInitializable interface.
        InFrame([&] { h.host->StartRoutine(static_cast<IInitializable&>(*button).Initialize()); }, 1);
    }
    // Reads the colour as rendered, including a property block, which can differ from the colour
    // stored in the shared material.
    Engine::Color BodyColor() const { return renderer->EffectiveColor(1, "_BaseColor"); }
    float ContainerY() const { return button->parentContainer->Position().y; }
    // The earliest frame that can still be scripted, since the current one has already run.
    std::uint64_t Next() const { return h.Frame() + 1; }
    // A touch of `finger` on the button that begins in `frame` and ends in the one after.
    void Tap(std::uint64_t frame, int finger = 0) {
        input.At(frame).Touch(finger, Centre, Engine::TouchPhase::Began);
        input.At(frame + 1).Touch(finger, Centre, Engine::TouchPhase::Ended);
    }
    static constexpr Engine::Vector2 Centre{540, 960};
    static constexpr Engine::Vector2 Corner{10, 10};

    // Declared ahead of `services` so that it is destroyed after it: the services are built on
    // this folder's path.
    TestSupport::TempFolder folder;
    Engine::ScriptedInput input;
    std::shared_ptr<SwitchableAds> ads = std::make_shared<SwitchableAds>();
    std::shared_ptr<Sdk::GameServices::EmbeddedGameServices> services;
    IronSourceManager* adsManager = nullptr;
    TransitionScreenComponent* cover = nullptr;
    std::shared_ptr<Engine::Material> body;
    Engine::MeshRenderer* renderer = nullptr;
    Engine::Animator* animator = nullptr;
    Engine::ParticleSystem* glow = nullptr;
    WatchButton* button = nullptr;
    std::shared_ptr<GameState> state;
    Assets::Common::Scripts::Managers::LeaderboardManager* leaderboard = nullptr;
};

TEST_F(WatchButtonTest, TheColourFollowsAvailabilityEveryFrameOnceInitialised) {
    h.Frames(2);
    EXPECT_FALSE(renderer->HasPropertyBlock(1)); // the scene's look until initialised
    InitializeButton();
    EXPECT_EQ(BodyColor(), Engine::Color::Green());
    ads->available = false;
    // Availability is polled, so one frame is enough for a change to reach the colour.
    h.Frames(1);
    EXPECT_EQ(BodyColor(), Engine::Color::Red());
    ads->available = true;
    h.Frames(1);
    EXPECT_EQ(BodyColor(), Engine::Color::Green());
    EXPECT_EQ(body->GetColor("_BaseColor"), Engine::Color::White()); // the shared material is untouched
}

TEST_F(WatchButtonTest, TheGlowShowsAvailabilityOnlyOnceTheButtonHasOpened) {
    InitializeButton();
    h.Frames(2);
    EXPECT_FALSE(glow->GetGameObject().ActiveSelf());
    hub->Send(Assets::Scripts::Models::Messages::PlayStartUiAnimationMessage());
    // Checked before another frame runs: sending the message sets the trigger at once, while the
    // animator has yet to act on it.
    EXPECT_TRUE(animator->IsTriggerSet("Opened"));
    h.Frames(2);
    EXPECT_TRUE(glow->GetGameObject().ActiveSelf());
    EXPECT_TRUE(glow->IsEmitting());
    ads->available = false;
    h.Frames(1);
    // Losing the video stops the emission; whether the glow object stays active is not checked.
    EXPECT_FALSE(glow->IsEmitting());
}

TEST_F(WatchButtonTest, APressSinksCoversShowsTheVideoAndTheRewardAddsTwo) {
    InitializeButton();
    const float y0 = ContainerY();
    Tap(Next());
    h.Frames(1);
    // The container sinks 0.1 per frame, so the frame of the touch already shows the first step
    // and three more bring it to 0.4.
    EXPECT_NEAR(ContainerY(), y0 - 0.1f, 1e-5f);
    EXPECT_NE(button->ActiveCoroutine(), nullptr);
    h.Frames(3);
    EXPECT_NEAR(ContainerY(), y0 - 0.4f, 1e-5f);
    EXPECT_FALSE(cover->GetGameObject().ActiveSelf());
    h.Frames(2); // spring back at once, cover starting with it
    // Compared exactly, unlike the sinking steps: the container must return to its starting height
    // with no rounding left over from the moves.
    EXPECT_EQ(ContainerY(), y0);
    EXPECT_TRUE(cover->GetGameObject().ActiveSelf());
    // The cover is up but the video has not been requested yet; RunUntil then waits at most 20
    // frames for it.
    EXPECT_EQ(ads->shows, 0);
    ASSERT_TRUE(RunUntil([&] { return ads->shows > 0; }, 20));
    EXPECT_EQ(ads->shows, 1);
    h.Frames(1);
    // One frame after the request the press routine is over, although no reward has been granted
    // yet.
    EXPECT_EQ(button->ActiveCoroutine(), nullptr);

    ads->Grant();
    h.Frames(1); // the manager applies the reward in its next frame
    EXPECT_EQ(state->RoomState.AdsWatchedCount, 2);
    ASSERT_TRUE(RunUntil([&] { return !cover->GetGameObject().ActiveSelf(); }, 20));
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Exception).empty());
}

TEST_F(WatchButtonTest, OnlyATouchThatBeginsThisFrameOnTheButtonPresses) {
    InitializeButton();
    const float y0 = ContainerY();
    const std::uint64_t f = Next();
    // Held from before, moved, or off the button: nothing. Two new touches: only the first is tried.
    input.At(f).Touch(0, Centre, Engine::TouchPhase::Stationary);
    input.At(f + 1).Touch(0, Centre, Engine::TouchPhase::Moved);
    input.At(f + 2).Touch(1, Corner, Engine::TouchPhase::Began);
    input.At(f + 3).Touch(2, Corner, Engine::TouchPhase::Began);
    // Lands in the same frame as finger 2's touch in the corner. That one comes first and misses,
    // so this touch on the button is ignored.
    Tap(f + 3, 3);
    h.Frames(6);
    EXPECT_EQ(ContainerY(), y0);
    EXPECT_EQ(button->ActiveCoroutine(), nullptr);

    // The resting finger is listed first but did not begin in this frame, so it does not use up
    // the single try and finger 1 still presses.
    input.At(Next()).Touch(0, Centre, Engine::TouchPhase::Stationary).Touch(1, Centre, Engine::TouchPhase::Began);
    h.Frames(1);
    EXPECT_LT(ContainerY(), y0);
}

TEST_F(WatchButtonTest, NoPressBeforeInitialisationWithoutAVideoOrWhileAPressRuns) {
    input.At(Next()).Touch(0, Centre, Engine::TouchPhase::Began);
    h.Frames(1);
    EXPECT_EQ(button->ActiveCoroutine(), nullptr);

    InitializeButton();
    ads->available = false;
    input.At(Next()).Touch(0, Centre, Engine::TouchPhase::Began);
    h.Frames(1);
    EXPECT_EQ(button->ActiveCoroutine(), nullptr);

    ads->available = true;
    const std::uint64_t f = Next();
    // New touches at f, f+2, f+4 and f+6. The first starts a press that sinks for four frames and
    // then waits for the cover, so the other three arrive while it runs and only one video is
    // requested.
    for (std::uint64_t k = 0; k < 8; k += 2)
        input.At(f + k).Touch(static_cast<int>(k), Centre, Engine::TouchPhase::Began);
    h.Frames(30);
    EXPECT_EQ(ads->shows, 1);
    // Once the video has been asked for, a new press is taken even while the cover lifts.
    input.At(Next()).Touch(9, Centre, Engine::TouchPhase::Began);
    h.Frames(30);
    // Grant is not called in this test, so the second press does not depend on a reward having
    // arrived.
    EXPECT_EQ(ads->shows, 2);
}

class AdsCounterTest : public SceneTests::SceneFixture {
protected:
    AdsCounterTest() {
        auto& object = Object("Counter");
        label = &object.AddComponent<Engine::TextLabel>();
        // A marker text that the counter would not produce, so an untouched label can be told from
        // an updated one.
        label->SetText("scene");
        counter = &object.AddComponent<AdsCounterComponent>();
        state = std::make_shared<GameState>();
        // Registered after the counter is added, but before any test runs its Initialize routine.
        DiContainer::RegisterInstance(state);
    }
    Engine::TextLabel* label = nullptr;
    AdsCounterComponent* counter = nullptr;
    std::shared_ptr<GameState> state;
};

TEST_F(AdsCounterTest, ShowsTheIconAndTheCountOnceInitialised) {
    h.Frames(2);
    EXPECT_EQ(label->Text(), "scene");
    InFrame([&] { h.host->StartRoutine(static_cast<IInitializable&>(*counter).Initialize()); }, 1);
    EXPECT_EQ(label->Text(), "<sprite index=\"0\"/>0");
    // Larger than a 32-bit integer can hold, so the count has to stay 64 bits wide all the way to
    // the label. No message is sent: the label picks up the new value within a frame.
    state->RoomState.AdsWatchedCount = 1234567890123;
    h.Frames(1);
    EXPECT_EQ(label->Text(), "<sprite index=\"0\"/>1234567890123");
}

} // namespace
