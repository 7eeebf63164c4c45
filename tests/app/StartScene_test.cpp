// The start scene's data as the game session loads it.

#include "support/EngineHarness.h"
#include "support/RegistryReset.h"
#include "support/TempFolder.h"

#include "app/GameSession.h"
#include "app/StartScene.h"
#include "common/core/LoadingManager.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Assets::Common::Scripts::Components::LoadingManager;

bool Within(const Engine::GameObject& object, const Engine::GameObject& root) {
    for (const Engine::GameObject* o = &object; o; o = o->Parent())
        if (o == &root) return true;
    return false;
}

TEST(StartScene, AReloadIsCoveredInFrontOfEverythingWithTheCaptionUntilHalfASecondAfterTheLoad) {
    TestSupport::RegistryReset reset;
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    App::GameSession::Options options;
    options.dataDir = folder.Path() / "data";
    App::GameSession session(options);
    Engine::NullPlatform platform(1.0f / 60.0f, options.dataDir, 10);
    Engine::Runtime& runtime = session.Start(platform);
    for (int i = 0; i < 30; ++i) session.Frame();

    LoadingManager::Instance().ReloadScene(); // outside a frame: the scene is replaced at once
    Engine::GameObject* cover = LoadingManager::Instance().LoadingScreen();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->GetName(), App::StartSceneNames::LoadingScreen);
    session.Frame();
    EXPECT_TRUE(cover->ActiveInHierarchy());

    // Everywhere on the screen the cover is what a touch finds first.
    for (Engine::Vector2 at : {Engine::Vector2{540, 960}, Engine::Vector2{5, 5}, Engine::Vector2{1075, 1915}}) {
        auto hits = Engine::EventSystem::RaycastAll(at);
        ASSERT_FALSE(hits.empty()) << at.x << ", " << at.y;
        EXPECT_TRUE(Within(*hits.front().gameObject, *cover)) << at.x << ", " << at.y;
    }
    auto* caption = cover->FindInChildren("Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetComponent<Engine::TextLabel>()->Text(), "Loading...");

    // Done with the load at once, then half a second: 30 frames.
    int covered = 1;
    while (cover->ActiveInHierarchy() && covered < 100) {
        session.Frame();
        ++covered;
    }
    EXPECT_NEAR(covered, 31, 1);
    for (const auto& hit : Engine::EventSystem::RaycastAll({540, 960}))
        EXPECT_FALSE(Within(*hit.gameObject, *cover)) << "uncovered, it takes no touch";
    EXPECT_EQ(runtime.ActiveScene().GetName(), "Start");
    for (const auto& line : logs.Texts(Engine::LogLevel::Warning))
        EXPECT_EQ(line.find("LoadingScreen"), std::string::npos) << line;
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Exception).empty()) << logs.Texts(Engine::LogLevel::Exception).front();
    session.Stop();
}

} // namespace
