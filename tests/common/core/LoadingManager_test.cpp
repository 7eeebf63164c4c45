/*
 * Drives scene loads through the LoadingManager singleton and samples, frame by frame, whether its
 * loading screen is on. The fixture registers scene 1 with a build counter and a screen template,
 * so a test can tell a load that ran from one that was merged or failed. Frames last 0.125 s,
 * which makes the half second the screen lingers exactly four frames.
 */
#include "support/SceneFixture.h"

#include "common/core/LoadingManager.h"
#include "engine/core/Resources.h"

#include <vector>

namespace {

using Assets::Common::Scripts::Components::LoadingManager;

class LoadingManagerTest : public SceneTests::SceneFixture {
protected:
    LoadingManagerTest() : SceneFixture(0.125f) {
        // The host must survive the scene changes these tests trigger, so it is moved out of the
        // scene that a load replaces.
        h.runtime.DontDestroyOnLoad(h.host->GetGameObject());
        h.runtime.RegisterScene(1, "Room", [this](Engine::Scene& scene) {
            ++builds;
            scene.CreateObject("Room object");
        });
        auto screen = Engine::GameObject::CreateTemplate("LoadingScreen");
        screen->CreateChild("Spinner");
        h.runtime.GetResources().AddTemplate("LoadingScreen", std::move(screen));
    }
    // No screen exists before the first load, so a null pointer counts as off.
    bool ScreenOn() const {
        auto* screen = LoadingManager::Instance().LoadingScreen();
        return screen && screen->ActiveSelf();
    }
    int builds = 0;
};

TEST_F(LoadingManagerTest, InstanceMakesOnePersistentManager) {
    LoadingManager& manager = LoadingManager::Instance();
    EXPECT_EQ(&LoadingManager::Instance(), &manager);
    EXPECT_EQ(manager.GetGameObject().GetName(), "LoadingManager");
    EXPECT_EQ(manager.GetGameObject().GetScene(), &h.runtime.PersistentScene());
    EXPECT_EQ(manager.LoadingScreen(), nullptr);
}

TEST_F(LoadingManagerTest, TheScreenCoversTheLoadAndStaysHalfASecondAfterIt) {
    std::vector<bool> on;
    InFrame([&] { LoadingManager::Instance().LoadScene(1); });
    on.push_back(ScreenOn());
    EXPECT_EQ(builds, 1); // loaded at the end of the frame it was asked in
    // Sample 0 was taken after the loading frame. Sample 1 is the frame that sees the load done,
    // and four more frames bring the switch-off to sample 5.
    for (int i = 0; i < 6; ++i) {
        h.Frames(1);
        on.push_back(ScreenOn());
    }
    // Done seen in the next frame, then 0.5 s: four frames of 0.125 s.
    EXPECT_EQ(on, (std::vector<bool>{true, true, true, true, true, false, false}));
    EXPECT_EQ(h.runtime.ActiveScene().GetName(), "Room");
    auto* screen = LoadingManager::Instance().LoadingScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Parent(), &LoadingManager::Instance().GetGameObject());
}

TEST_F(LoadingManagerTest, TwoLoadsShareOneScreenAndReloadLoadsTheActiveScene) {
    InFrame([&] {
        LoadingManager::Instance().LoadScene(1);
        LoadingManager::Instance().LoadScene(1);
    });
    h.Frames(10);
    EXPECT_EQ(builds, 1);
    // Both requests of one frame gave a single build. The counter belongs to Room, so it reaches 2
    // only if the reload picks the active scene.
    InFrame([&] { LoadingManager::Instance().ReloadScene(); }, 10);
    EXPECT_EQ(LoadingManager::Instance().GetGameObject().GetTransform().ChildCount(), 1u);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(ScreenOn());
}

TEST_F(LoadingManagerTest, WithoutTheResourceTheSceneStillLoadsWithAWarning) {
    // Overrides the template set by the fixture, so the manager finds no screen to create.
    h.runtime.GetResources().AddTemplate("LoadingScreen", nullptr);
    InFrame([&] { LoadingManager::Instance().LoadScene(1); }, 2);
    EXPECT_EQ(LoadingManager::Instance().LoadingScreen(), nullptr);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Warning).size(), 1u);
}

TEST_F(LoadingManagerTest, AnUnknownSceneIsReportedAndTheScreenGoesOff) {
    // No scene is registered under 42, so the load fails after the screen was requested.
    InFrame([&] { LoadingManager::Instance().LoadScene(42); }, 1);
    EXPECT_FALSE(ScreenOn());
    EXPECT_EQ(logs.Texts(Engine::LogLevel::Exception).size(), 1u);
}

} // namespace
