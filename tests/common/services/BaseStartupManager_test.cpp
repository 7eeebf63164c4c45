/*
 * Checks the startup host: it registers the shared services, moves to the persistent scene and
 * drives the tick system each frame. Its setup runs inside AddComponent, so most effects can be
 * tested before any frame has passed. A further host, added directly or by loading a scene, must
 * give way to the first, which keeps its services and takes over the new scene's references. The
 * small classes at the top count or record what reaches them through ticks, hub messages and
 * initialization.
 */
#include "support/EngineHarness.h"

#include "common/services/BaseStartupManager.h"
#include "common/core/IInitializable.h"
#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/core/MessagingSubscriberComponent.h"
#include "common/core/SplashScreenComponent.h"
#include "common/core/TestComponent.h"
#include "common/core/TickSystem.h"

#include <gtest/gtest.h>

namespace {

using namespace Assets::Common::Scripts;
using Systems::DiContainer;

class Host : public Components::BaseStartupManager {
public:
    Models::BaseGameSettings* GetBaseGameSettings() const override { return nullptr; }
    void SetBaseGameSettings(Models::BaseGameSettings*) override {}
    // Counts runs of RegisterDependencies, so 0 marks a host that gave way and 1 one that did its
    // setup once.
    int initialised = 0;

protected:
    void RegisterDependencies() override {
        // The base registrations come first, so the count rises only if they succeeded.
        BaseStartupManager::RegisterDependencies();
        ++initialised;
    }
};

class EveryFrame : public Systems::ITickSystemListener {
public:
    std::optional<float> Interval() const override { return 0.0f; }
    void TickWithInterval() override { ++ticks; }
    int ticks = 0;
};

class Subscriber : public Messaging::MessagingSubscriberComponent {
public:
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const Messaging::IHubMessage&) override { ++received; }
    // Messages are matched by name, so this text has to equal PingMessage::ClassName.
    // SubscribedMessages returns a reference to this vector, which must live as long as the
    // component.
    std::vector<std::string> names{"PingMessage"};
    int received = 0;
};

struct PingMessage : Messaging::HubMessage<PingMessage> {
    static constexpr std::string_view ClassName = "PingMessage";
};

// Records when its routine was asked for, began and ended.
class Initializable : public Engine::Component, public Contracts::IInitializable {
public:
    explicit Initializable(std::vector<std::string>& events) : events(events) {}
    // An ordinary function and not a coroutine, so "ask" is written at the call itself, while
    // "begin" comes from the routine it returns. This separates the moment of asking from the
    // moment of running.
    Engine::Routine Initialize() override {
        events.push_back("ask " + GetGameObject().GetName());
        return Steps();
    }

private:
    Engine::Routine Steps() {
        events.push_back("begin " + GetGameObject().GetName());
        // Stretches the routine over a frame; a second routine started too early would put its
        // entries between "begin" and "end".
        co_await Engine::NextFrame{};
        events.push_back("end " + GetGameObject().GetName());
    }
    std::vector<std::string>& events;
};

class HostTest : public ::testing::Test {
protected:
    TestSupport::EngineHarness h;
};

TEST_F(HostTest, HostRegistersItsServicesBecomesPersistentAndTicksEveryFrame) {
    // Registered before the host exists, so it is in the container whenever the host's tick system
    // collects its listeners.
    auto& listener = DiContainer::RegisterInstance(std::make_shared<EveryFrame>());
    auto& host = h.runtime.ActiveScene().CreateObject("Startup").AddComponent<Host>();
    EXPECT_EQ(host.initialised, 1);
    EXPECT_EQ(host.GetGameObject().GetScene(), &h.runtime.PersistentScene());
    EXPECT_NO_THROW(DiContainer::Resolve<Messaging::MessagingHub>());
    h.Frames(3);
    EXPECT_EQ(listener.ticks, 3);
}

TEST_F(HostTest, ASecondHostDestroysItselfWithoutRegisteringAnything) {
    h.runtime.ActiveScene().CreateObject("Startup").AddComponent<Host>();
    // Taken after the first host's setup, so any registration by the second would change it.
    std::size_t registered = DiContainer::GetRegistrations().size();
    auto& second = h.runtime.ActiveScene().CreateObject("Startup").AddComponent<Host>();
    EXPECT_EQ(second.initialised, 0);
    EXPECT_EQ(second.GetGameObject().GetName(), "");
    EXPECT_EQ(DiContainer::GetRegistrations().size(), registered);
    h.Frames(1);
    // The first host has moved to the persistent scene and the second is gone after the frame, so
    // the active scene holds neither.
    EXPECT_EQ(h.runtime.ActiveScene().Find("Startup"), nullptr);
}

TEST_F(HostTest, AfterASceneLoadThePersistentHostTakesTheNewScenesObjectsAndKeepsItsServices) {
    // Each load builds a splash and a host that points at it, as a start scene would.
    std::vector<Components::SplashScreenComponent*> splashes;
    h.runtime.RegisterScene(1, "Start", [&](Engine::Scene& scene) {
        splashes.push_back(&scene.CreateObject("Splash").AddComponent<Components::SplashScreenComponent>());
        // AddComponent runs the host's setup before this assignment takes place, so during setup
        // the new host doesn't know its splash yet. The persistent host can take the pointer over
        // only later.
        scene.CreateObject("Startup").AddComponent<Host>().splashScreenComponent = splashes.back();
    });
    h.runtime.LoadScene(1);
    // Counted after the first load; a second host that became persistent as well would raise it.
    auto hosts = h.runtime.PersistentScene().Roots().size();
    auto* host = h.runtime.PersistentScene().Find("Startup")->GetComponent<Host>();
    auto* hub = &DiContainer::Resolve<Messaging::MessagingHub>();
    const std::size_t registered = DiContainer::GetRegistrations().size();

    // The second load destroys the first splash and builds another one along with a rival host. By
    // the end of the next frame the surviving host must point to the new splash, with the hub at
    // the same address and no registration added.
    h.runtime.LoadScene(1);
    h.Frames(1);
    EXPECT_EQ(h.runtime.PersistentScene().Roots().size(), hosts);
    EXPECT_EQ(h.runtime.PersistentScene().Find("Startup")->GetComponent<Host>(), host);
    EXPECT_EQ(host->splashScreenComponent, splashes.back()) << "the new scene's splash, not the destroyed one";
    EXPECT_EQ(host->initialised, 1);
    EXPECT_EQ(&DiContainer::Resolve<Messaging::MessagingHub>(), hub);
    EXPECT_EQ(DiContainer::GetRegistrations().size(), registered);
}

TEST_F(HostTest, SceneSubscribersJoinWhenFirstActiveAndOneDestroyedBeforeThatLeavesQuietly) {
    h.runtime.ActiveScene().CreateObject("Startup").AddComponent<Host>();
    auto& active = h.runtime.ActiveScene().CreateObject("A").AddComponent<Subscriber>();
    auto& never = h.runtime.ActiveScene().CreateObject("B");
    // Switched off before the component is added, so that the subscriber is never active, not even
    // for a moment.
    never.SetActive(false);
    never.AddComponent<Subscriber>();
    auto& hub = DiContainer::Resolve<Messaging::MessagingHub>();
    // No frame has run yet, so the active subscriber hasn't joined and misses this message.
    // Messages are not kept for later joiners: the count after the second one is 1, not 2.
    hub.Send(PingMessage{});
    EXPECT_EQ(active.received, 0);
    h.Frames(1);
    hub.Send(PingMessage{});
    EXPECT_EQ(active.received, 1);
    // This object never joined the hub, so its removal has to cope with there being nothing to
    // leave. The last Send shows that the other one left no entry behind.
    h.runtime.Destroy(never);
    h.runtime.Destroy(active.GetGameObject());
    h.Frames(1);
    EXPECT_NO_THROW(hub.Send(PingMessage{}));
}

// Parents come before their children, and inactive objects are included. Each component is asked
// for its routine only when the one before has ended, so "ask Child" follows "end Root".
TEST_F(HostTest, AnyHostRunsTheSceneInitializablesOneAfterAnotherAskingEachWhenReached) {
    std::vector<std::string> events;
    auto& scene = h.runtime.ActiveScene();
    auto& root = scene.CreateObject("Root");
    root.AddComponent<Initializable>(events);
    root.CreateChild("Child").AddComponent<Initializable>(events);
    auto& hidden = scene.CreateObject("Hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Initializable>(events);
    auto& host = scene.CreateObject("Startup").AddComponent<Host>();

    auto builder = host.InitializeComponents();
    // InitializeComponents only builds the chain; no component is asked for anything until Run.
    EXPECT_TRUE(events.empty());
    builder->Run();
    h.Frames(8);
    EXPECT_EQ(events, (std::vector<std::string>{"ask Root", "begin Root", "end Root", "ask Child", "begin Child",
                                                "end Child", "ask Hidden", "begin Hidden", "end Hidden"}));
}

TEST_F(HostTest, TestComponentSwitchesItsObjectOff) {
    auto& object = h.runtime.ActiveScene().CreateObject("EditorOnly");
    object.AddComponent<Components::TestComponent>();
    // No frame is run, so the component acts while it is being added.
    EXPECT_FALSE(object.ActiveSelf());
}

} // namespace
