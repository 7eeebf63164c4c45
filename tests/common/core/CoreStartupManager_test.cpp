/*
 * Starts a game host by loading a scene and checks that it registers its services, ticks them and
 * remains the single host for its runtime. The host registers during the load, so a test can use
 * the container as soon as StartGame returns, and frames then drive the ticks. Container and host
 * belong to the harness's runtime and end with it.
 */
#include "support/EngineHarness.h"

#include "common/core/CoreStartupManager.h"
#include "common/core/DiContainer.h"
#include "common/core/ITickSystemListener.h"
#include "common/core/MessagingHub.h"
#include "common/core/TickSystem.h"
#include "common/input/InputSystem.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace Assets::Common::Scripts;
using Systems::DiContainer;

// An interval of zero asks for a tick on each frame, so the counter equals the number of frames
// run.
struct EveryFrame : Systems::ITickSystemListener {
    int ticks = 0;
    std::optional<float> Interval() const override { return 0.0f; }
    void TickWithInterval() override { ++ticks; }
};

// A second game's host: the core host and one service of its own.
class GameHost : public Components::CoreStartupManager {
public:
    EveryFrame* own = nullptr;

protected:
    void RegisterDependencies() override {
        // The base call registers the core services; without it the container would hold the
        // game's own service alone.
        CoreStartupManager::RegisterDependencies();
        own = &DiContainer::RegisterInstance(std::make_shared<EveryFrame>());
    }
};

GameHost& StartGame(TestSupport::EngineHarness& h) {
    h.runtime.RegisterScene(1, "Game",
                            [](Engine::Scene& scene) { scene.CreateObject("Host").AddComponent<GameHost>(); });
    // The host is looked up in the persistent scene, not the loaded one, because that is where it
    // lives on when scenes change.
    h.runtime.LoadScene(1);
    return *h.runtime.PersistentScene().Find("Host")->GetComponent<GameHost>();
}

TEST(CoreStartupManager, RegistersTheCoreServicesAndTicksWhatTheGameAddsEveryFrame) {
    TestSupport::EngineHarness h;
    GameHost& host = StartGame(h);
    EXPECT_EQ(&DiContainer::Resolve<Systems::TickSystem>(), &host.Ticks());
    EXPECT_EQ(&DiContainer::Resolve<Messaging::MessagingHub>(), &host.Hub());
    EXPECT_EQ(&DiContainer::Resolve<Systems::InputSystem>(), &host.Input());
    EXPECT_EQ(DiContainer::GetRegistrations().size(), 4u) << "no SDK service, nothing but the core and the game's";
    h.Frames(3);
    EXPECT_EQ(host.own->ticks, 3);

    h.runtime.LoadScene(1); // the new scene's host is a duplicate: it goes, the first one stays
    // Five ticks after 3 + 2 frames show that the first host still ticks, and ticks once per
    // frame, after the duplicate has gone.
    h.Frames(2);
    EXPECT_EQ(h.runtime.PersistentScene().Find("Host")->GetComponent<GameHost>(), &host);
    EXPECT_EQ(host.own->ticks, 5);
}

TEST(CoreStartupManager, ASecondSessionInOneProcessStartsItsOwnHost) {
    std::optional<TestSupport::EngineHarness> first(std::in_place);
    StartGame(*first);
    first->Frames(1);
    // The first session must be over before the second begins, so that the host left behind can't
    // be mistaken for a current one.
    first.reset();
    TestSupport::EngineHarness second;
    GameHost& host = StartGame(second);
    EXPECT_NE(host.own, nullptr) << "not taken for a duplicate of the first session's host";
    second.Frames(2);
    EXPECT_EQ(host.own->ticks, 2);
}

} // namespace
