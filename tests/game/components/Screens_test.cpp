/*
 * Checks two screen effects frame by frame: a cover whose material ramps its "Shift" value up and
 * down, and a loading caption that appears in one of two languages and later slides away. The
 * fixtures build a small scene with a fixed frame time, so expected values follow from counting
 * frames. The cover tests take the chains that Show and Hide return and run them through an outer
 * chain, while the caption tests drive their component through hub messages.
 */
#include "support/SceneFixture.h"

#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "engine/render/Material.h"
#include "engine/ui/Image.h"
#include "game/components/LoadingComponent.h"
#include "game/components/TransitionScreenComponent.h"
#include "game/messages/PlayLoadingAnimationMessage.h"
#include "game/messages/PlayPillarsStartAnimationMessage.h"
#include "game/models/GameSettings.h"

#include <string>
#include <vector>

namespace {

using namespace Assets::Scripts::Components;
using Assets::Common::Scripts::Systems::DiContainer;
using Assets::Scripts::Models::GameSettings;
namespace Messages = Assets::Scripts::Models::Messages;
namespace Steps = Assets::Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

class TransitionScreenTest : public SceneTests::SceneFixture {
protected:
    // A frame of 0.25 against a transition of 0.5 makes each ramp two frames long, so "Shift"
    // passes through 1.5 on its way to 3.
    TransitionScreenTest() : SceneFixture(0.25f) {
        material = std::make_shared<Engine::Material>("Transition");
        auto& object = Object("TransitionScreen");
        object.AddComponent<Engine::Image>().SetMaterial(material);
        screen = &object.AddComponent<TransitionScreenComponent>();
        screen->transitionDuration = 0.5f;
    }
    float Shift() const { return material->GetFloat("Shift"); }
    bool Shown() const { return screen->GetGameObject().ActiveSelf(); }

    std::shared_ptr<Engine::Material> material;
    TransitionScreenComponent* screen = nullptr;
};

TEST_F(TransitionScreenTest, StartsHiddenAndDrivesItsImagesMaterial) {
    EXPECT_FALSE(Shown());
    EXPECT_EQ(screen->CurrentMaterial(), material.get());
}

TEST_F(TransitionScreenTest, ShowInSequenceRampsUpThenHideRampsDownAndSwitchesOff) {
    auto chain = factory->Create();
    std::vector<std::pair<bool, float>> frames;
    InFrame([&] {
        // Both chains are built before Run, and without InParallel the outer chain plays them one
        // after the other.
        chain->Add(*screen->Show());
        chain->Add(*screen->Hide());
        chain->Run();
    });
    // This sample is taken before the loop advances a frame, so the list holds 1 + 12 = 13
    // entries, as many as the expected table.
    frames.push_back({Shown(), Shift()});
    for (int i = 0; i < 12; ++i) {
        h.Frames(1);
        frames.push_back({Shown(), Shift()});
    }
    // Show: on, 0, ramp 1.5 and 3, cleared as the ramp ends; hide: 3, ramp 1.5 and 0, cleared, off.
    const std::vector<std::pair<bool, float>> expected = {
        {true, 0.0f}, {true, 0.0f}, {true, 1.5f},  {true, 3.0f},  {true, 3.0f},  {true, 3.0f}, {true, 1.5f},
        {true, 0.0f}, {true, 0.0f}, {false, 0.0f}, {false, 0.0f}, {false, 0.0f}, {false, 0.0f}};
    // Exact float comparison works here because 0, 1.5 and 3 have exact binary forms; another
    // frame time or duration may need a tolerance.
    EXPECT_EQ(frames, expected);
}

TEST_F(TransitionScreenTest, AShowChainAddedInParallelStartsAllItsEntriesAtOnce) {
    auto chain = factory->Create();
    bool idleAfterRun = false;
    InFrame([&] {
        chain->InParallel();
        chain->Add(*screen->Show());
        chain->Run();
        // Read inside the same frame: the stored chain must already be gone although the ramp has
        // only reached 1.5 of 3.
        idleAfterRun = screen->ActiveCoroutine() == nullptr;
    });
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Shift(), 1.5f); // "Shift" 0 and the first ramp value in the same frame
    EXPECT_TRUE(idleAfterRun);
}

TEST_F(TransitionScreenTest, HideRightAfterShowStopsNothingAndReplacesTheStoredChain) {
    // The local keeps the first chain reachable once Hide has replaced the stored one.
    auto show = screen->Show();
    EXPECT_EQ(screen->ActiveCoroutine(), show);
    auto hide = screen->Hide();
    EXPECT_EQ(screen->ActiveCoroutine(), hide);
    EXPECT_NE(show, hide);
    EXPECT_FALSE(Shown());
    // Nothing was taken from the show chain: a caller that adds it still shows the screen.
    auto caller = factory->Create();
    InFrame([&] {
        caller->Add(*show);
        caller->Run();
    });
    // InFrame plus three frames matches the fourth entry of the sequence table above, where the
    // ramp first reaches 3.
    h.Frames(3);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Shift(), 3.0f);
    EXPECT_TRUE(logs.lines.empty());
}

TEST(TransitionScreen, AnImageWithoutAMaterialGetsItsOwn) {
    TestSupport::EngineHarness h;
    auto& object = h.runtime.ActiveScene().CreateObject("Cover");
    auto& image = object.AddComponent<Engine::Image>();
    auto& screen = object.AddComponent<TransitionScreenComponent>();
    ASSERT_NE(screen.CurrentMaterial(), nullptr);
    EXPECT_EQ(image.GetMaterial(), screen.CurrentMaterial());
}

class LoadingCaptionTest : public SceneTests::SceneFixture, public ::testing::WithParamInterface<int> {
protected:
    LoadingCaptionTest() : SceneFixture(0.1f) {
        settings = std::make_shared<GameSettings>();
        DiContainer::RegisterInstance(settings);
        // Registered a second time under the base type, from the same object that the tests change
        // through `settings`.
        DiContainer::RegisterInstance<Assets::Common::Scripts::Models::BaseGameSettings>(*settings);
        auto& object = Object("Loading");
        object.GetTransform().SetPosition({0, 4, 0});
        caption = &object.AddComponent<LoadingComponent>();
        // The caption objects are assigned after the component is added but before its first frame
        // runs.
        caption->englishText = &object.CreateChild("English");
        caption->russianText = &object.CreateChild("Russian");
        h.Frames(1);
    }
    // Joins the names of the active captions, so showing both gives "enru" and showing neither
    // gives "", and a wrong combination cannot pass as a single language.
    std::string Visible() const {
        std::string out;
        if (caption->englishText->ActiveSelf()) out += "en";
        if (caption->russianText->ActiveSelf()) out += "ru";
        return out;
    }

    std::shared_ptr<GameSettings> settings;
    LoadingComponent* caption = nullptr;
};

TEST_P(LoadingCaptionTest, TheLoadingMessageShowsTheCaptionOfTheLanguage) {
    settings->Language = GetParam();
    hub->Send(Messages::PlayLoadingAnimationMessage());
    EXPECT_EQ(Visible(), GetParam() == 10 ? "en" : "ru");
}

// Only 10 expects the English caption; 30, 0 and 14 all expect the Russian one, which covers the
// fallback for other values.
INSTANTIATE_TEST_SUITE_P(Languages, LoadingCaptionTest, ::testing::Values(10, 30, 0, 14));

// At 0.1 per frame the caption drops 0.2 each frame: 4 to 3.8 in the sending frame, then four more
// to 3.0. It is still visible on arrival and goes off one frame later. Being a TEST_F, this must
// not call GetParam.
TEST_F(LoadingCaptionTest, ThePillarsMessageSlidesTheCaptionDownAndSwitchesItOffForGood) {
    settings->Language = 10;
    hub->Send(Messages::PlayLoadingAnimationMessage());
    InFrame([&] { hub->Send(Messages::PlayPillarsStartAnimationMessage()); });
    EXPECT_NEAR(caption->GetTransform().Position().y, 3.8f, 1e-5f);
    h.Frames(4);
    EXPECT_NEAR(caption->GetTransform().Position().y, 3.0f, 1e-5f);
    EXPECT_EQ(Visible(), "en");
    h.Frames(1);
    EXPECT_EQ(Visible(), "");
    // A second loading message shows it again where it now is.
    settings->Language = 30;
    hub->Send(Messages::PlayLoadingAnimationMessage());
    EXPECT_EQ(Visible(), "ru");
    h.Frames(3);
    EXPECT_NEAR(caption->GetTransform().Position().y, 3.0f, 1e-5f);
}

} // namespace
