/*
 * Follows a splash screen as it fades out, switches its object off and then calls an optional
 * action. Frames last 0.25 s, so the half-second fade takes two steps whose alpha values are exact
 * in binary and can be compared with plain equality. After the action frame, the first test
 * samples alpha, active state and call count once per frame.
 */
#include "support/SceneFixture.h"

#include "common/core/SplashScreenComponent.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <vector>

namespace {

using Assets::Common::Scripts::Components::SplashScreenComponent;

class SplashScreenTest : public SceneTests::SceneFixture {
protected:
    SplashScreenTest() : SceneFixture(0.25f) {}

    SplashScreenComponent* splash = nullptr;
};

TEST_F(SplashScreenTest, HideFadesEveryGraphicFromOneThenSwitchesOffThenCallsTheAction) {
    Engine::Image* logo = nullptr;
    Engine::TextLabel* caption = nullptr;
    Engine::Image* hidden = nullptr;
    BuildScene([&](Engine::Scene& scene) {
        auto& object = scene.CreateObject("Splash");
        logo = &object.AddComponent<Engine::Image>();
        // Starting at 0.3 proves that the fade begins at 1: the first sample is 0.5, whereas a
        // fade from 0.3 would give 0.15.
        logo->SetAlpha(0.3f);
        caption = &object.CreateChild("Caption").AddComponent<Engine::TextLabel>();
        auto& inactive = object.CreateChild("Inactive");
        // Graphics under an inactive child are collected and faded too, hence the count of three.
        inactive.SetActive(false);
        hidden = &inactive.AddComponent<Engine::Image>();
        splash = &object.AddComponent<SplashScreenComponent>();
    });
    ASSERT_EQ(splash->Graphics().size(), 3u);

    int actions = 0;
    std::vector<float> alphas;
    std::vector<bool> active;
    InFrame([&] { splash->Hide([&] { ++actions; }); });
    for (int i = 0; i < 5; ++i) {
        alphas.push_back(logo->Alpha());
        active.push_back(splash->GetGameObject().ActiveSelf());
        EXPECT_EQ(caption->Alpha(), logo->Alpha());
        EXPECT_EQ(hidden->Alpha(), logo->Alpha());
        // The object is already off at sample 2, but the action is due at sample 3.
        EXPECT_EQ(actions, i >= 3 ? 1 : 0) << i;
        h.Frames(1);
    }
    // 0.5 s at 0.25 s a frame: 0.5, 0; off in the frame after the last 0; the action one frame later.
    EXPECT_EQ(alphas, (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(active, (std::vector<bool>{true, true, false, false, false}));
}

TEST_F(SplashScreenTest, ASplashWithoutGraphicsStillSwitchesOffAndCallsTheAction) {
    BuildScene(
        [&](Engine::Scene& scene) { splash = &scene.CreateObject("Splash").AddComponent<SplashScreenComponent>(); });
    // Switched off by hand first, so that Show has something to change.
    splash->GetGameObject().SetActive(false);
    splash->Show();
    EXPECT_TRUE(splash->GetGameObject().ActiveSelf());
    bool called = false;
    InFrame([&] { splash->Hide([&] { called = true; }); }, 1);
    EXPECT_FALSE(splash->GetGameObject().ActiveSelf());
    EXPECT_TRUE(called);
    InFrame([&] { splash->Hide(); }, 2); // no action given: nothing to call
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Exception).empty());
}

} // namespace
