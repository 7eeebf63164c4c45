/*
 * Tests the modal manager with real scene objects, touches and back keys: waiting behind a window
 * that is still appearing, copying templates, closing and reopening. Open lists a window at once,
 * but the window initializes and shows only when the one before it has finished its show
 * animation, that is, when its ActiveCoroutine is null again. TestModal writes each stage to a
 * journal with the frame number, which is how the tests see the order. Input queued through
 * scene.Next() is handled in the following Frames call.
 */
#include "support/UiScene.h"

#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/input/BackButtonSystem.h"
#include "common/input/BlockingInputComponent.h"
#include "common/input/PressButton.h"
#include "common/input/SimpleButton.h"
#include "common/modals/BaseModalManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Assets::Common::Scripts;
using Engine::GameObject;
using Engine::TouchPhase;
namespace Steps = Coroutines::CommonCoroutineBuilderExtensions;

// Points to the running fixture's log. While it is null, Note drops its text.
std::vector<std::string>* journal = nullptr;

void Note(const std::string& text) {
    if (journal) journal->push_back(text + "@" + std::to_string(Engine::Time::FrameCount()));
}

// Appears over 0.2 s; closes at once, unforced.
class TestModal : public Engine::Cloneable<TestModal, Components::BaseModalComponent> {
public:
    std::string tag;
    int* openCount = nullptr; // the stack size seen by the first step of initialization

    Engine::Routine Initialize() override {
        // Written before the base routine is awaited, so the entry marks the start of
        // initialization and not its end.
        Note(tag + " init");
        co_await BaseModalComponent::Initialize();
    }
    void Show() override {
        Note(tag + " show");
        // Set before Run, so that the window counts as appearing for the whole animation.
        ActiveCoroutine = Factory().Create();
        Steps::Wait(*ActiveCoroutine, 0.2f);
        Steps::AddAction(*ActiveCoroutine, [this] {
            Note(tag + " shown");
            // Tells the manager that the window has appeared. The step drops the builder it is
            // part of, which the builder's routines survive.
            ActiveCoroutine = nullptr;
        });
        ActiveCoroutine->Run();
    }
    void Close() override {
        Note(tag + " close");
        // Reports back with no closing animation, so the manager has removed the window by the
        // time Close returns.
        CloseCallback(*this, false);
    }
};

class TestManager : public Managers::BaseModalManager<TestModal> {
public:
    TestManager(Coroutines::CoroutineFactory& f, Messaging::MessagingHub& hub, Engine::Transform& parent)
        : BaseModalManager(f, hub, {}) {
        container = &parent;
    }
    void Notify(const Messaging::IHubMessage&) override {}
};

class BaseModalManagerTest : public ::testing::Test {
protected:
    BaseModalManagerTest() {
        // Set before anything else in the fixture can write a note.
        journal = &log;
        container = &scene.Element("Modals", 500, 1000, 1000, 2000);
        manager = std::make_unique<TestManager>(Systems::DiContainer::Resolve<Coroutines::CoroutineFactory>(), hub,
                                                container->GetTransform());
        // The back key gets two routes to the manager, this listener list and the manager's own
        // tick, and both run in the same frame. The back-key tests depend on having the two.
        backButtons.Listeners.push_back(manager.get());
        scene.ticks.push_back([this] { backButtons.TickWithInterval(); });
        scene.ticks.push_back([this] { manager->TickWithInterval(); });
        scene.Frames(1);
    }
    // Members are destroyed in reverse order, so log goes before the manager and the scene.
    // Without the null here, a note written by a window during teardown would land in a destroyed
    // vector.
    ~BaseModalManagerTest() override { journal = nullptr; }

    // A window template under `holder`: full-screen background, a blocking panel with a close button.
    TestModal& Window(const std::string& tag, bool prefab, bool closeable, GameObject* holder = nullptr) {
        // Positions are centres in screen units. The panel covers x 200 to 800 and y 700 to 1300,
        // so (500, 1000) hits it and (50, 50) hits only the background. With no holder given the
        // window goes under the canvas.
        GameObject& root = scene.Element(tag, 500, 1000, 1000, 2000, holder ? holder : scene.canvas);
        auto& modal = root.AddComponent<TestModal>();
        modal.tag = tag;
        // Decides whether Open makes a copy of this window or uses the object itself.
        modal.IsPrefab = prefab;
        modal.IsCloseable = closeable;
        modal.background =
            &scene.Element("Background", 500, 1000, 1000, 2000, &root).AddComponent<Components::SimpleButton>();
        GameObject& panel = scene.Element("Panel", 500, 1000, 600, 600, &root);
        panel.AddComponent<Components::BlockingInputComponent>();
        modal.closeButton = &scene.Element("Close", 750, 1250, 80, 80, &panel).AddComponent<Components::PressButton>();
        return modal;
    }

    // A scene window of that kind, opened.
    TestModal& OpenWindow(const std::string& tag, bool closeable) {
        TestModal& window = Window(tag, false, closeable);
        manager->Open(window, nullptr, {});
        return window;
    }

    std::vector<std::string> Opened() const {
        std::vector<std::string> tags;
        for (auto* m : manager->OpenedModals()) tags.push_back(static_cast<TestModal*>(m)->tag);
        return tags;
    }

    TestSupport::UiScene scene;
    Messaging::MessagingHub hub;
    Systems::BackButtonSystem backButtons;
    GameObject* container = nullptr;
    std::unique_ptr<TestManager> manager;
    std::vector<std::string> log;
};

// The six expected entries are init, show and shown for A, then the same for B. B is in the opened
// list from the moment of its Open call, yet stays inactive and writes nothing until A has written
// "shown".
TEST_F(BaseModalManagerTest, ASecondWindowWaitsUntilTheFirstHasAppeared) {
    TestModal& a = Window("A", false, true);
    TestModal& b = Window("B", false, true);
    a.GetGameObject().SetActive(false);
    b.GetGameObject().SetActive(false);
    scene.Frames(1); // frame 2 is next
    manager->Open(a, nullptr, {});
    // Nothing to wait for: initialization began inside Open.
    EXPECT_EQ(log, std::vector<std::string>{"A init@1"});
    scene.Frames(2); // A's initialization ends, then it shows
    // Makes sure that A is in mid-animation; otherwise B would have nothing to wait for and the
    // test would prove little.
    ASSERT_TRUE(a.ActiveCoroutine);
    manager->Open(b, nullptr, {});
    EXPECT_EQ(Opened(), (std::vector<std::string>{"A", "B"}));
    // Out of reach while it waits: its buttons get their actions only as it initializes.
    EXPECT_FALSE(b.GetGameObject().ActiveSelf());
    scene.Frames(20);
    EXPECT_TRUE(b.GetGameObject().ActiveSelf());
    // B starts initializing only once A's show animation has ended.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[2].substr(0, 7), "A shown");
    EXPECT_EQ(log[3].substr(0, 6), "B init");
    // Takes the number after the '@'. Equal frames are accepted, since B may begin in the very
    // frame in which A finishes.
    auto frameOf = [](const std::string& s) { return std::stoi(s.substr(s.find('@') + 1)); };
    EXPECT_GE(frameOf(log[3]), frameOf(log[2]));
    EXPECT_EQ(log[5].substr(0, 7), "B shown");
}

TEST_F(BaseModalManagerTest, TemplatesAreCopiedUnderTheContainerOrTheGivenParentAndDestroyedOnClose) {
    GameObject& holder = scene.harness.runtime.ActiveScene().CreateObject("Templates");
    // The inactive holder keeps the template itself out of play. Copies go under another parent
    // and so are active.
    holder.SetActive(false);
    TestModal& prefab = Window("Copy", true, true, &holder);
    GameObject& elsewhere = scene.Element("Elsewhere", 500, 1000, 10, 10);
    TestModal& first = manager->Open(prefab, nullptr, {});
    TestModal& second = manager->Open(prefab, &elsewhere.GetTransform(), {});
    EXPECT_NE(&first, &prefab);
    EXPECT_EQ(first.GetGameObject().Parent(), container);
    EXPECT_EQ(second.GetGameObject().Parent(), &elsewhere);
    EXPECT_TRUE(first.GetGameObject().ActiveInHierarchy());
    // The base manager lists the same template twice.
    EXPECT_EQ(Opened(), (std::vector<std::string>{"Copy", "Copy"}));
    scene.Frames(12);
    manager->Close(first, false);
    // first is still a live object here, because a closed copy is switched off at once but
    // destroyed only in the next frame. After that frame the reference must not be used.
    manager->Close(first, false); // repeated: harmless
    EXPECT_FALSE(first.GetGameObject().ActiveSelf());
    EXPECT_EQ(manager->OpenedModals().size(), 1u);
    scene.Frames(1);
    // The second copy is still open but sits under elsewhere, so the container is empty.
    EXPECT_EQ(container->GetTransform().ChildCount(), 0u);
    EXPECT_EQ(prefab.GetGameObject().Parent(), &holder); // the template itself stays
}

// Two rounds show that closing leaves the window in a state from which it can open again. Open
// returns the same object and the closing only deactivates it, so it can still be found in the
// scene afterwards.
TEST_F(BaseModalManagerTest, ASceneWindowIsShownAndHiddenInPlaceAndCanOpenAgain) {
    TestModal& window = Window("Scene", false, true);
    window.GetGameObject().SetActive(false);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(&manager->Open(window, nullptr, {}), &window);
        EXPECT_TRUE(window.GetGameObject().ActiveSelf());
        scene.Frames(12);
        scene.Next().BackKey();
        scene.Frames(2);
        EXPECT_FALSE(window.GetGameObject().ActiveSelf());
        EXPECT_TRUE(manager->OpenedModals().empty());
    }
    EXPECT_EQ(scene.harness.runtime.ActiveScene().Find("Scene"), &window.GetGameObject());
}

TEST_F(BaseModalManagerTest, BackKeyFromBothPathsInOneFrameClosesTheTopWindowOnce) {
    TestModal& bottom = OpenWindow("Bottom", true);
    OpenWindow("Top", true);
    scene.Frames(30);
    // Drops the entries from opening, so that the key press alone accounts for what follows.
    log.clear();
    scene.Next().BackKey();
    scene.Frames(1);
    // The back-button system and the manager's own tick both see the key; with a window that closes
    // at once, acting twice would take the window below with it.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].substr(0, 9), "Top close");
    EXPECT_EQ(Opened(), std::vector<std::string>{"Bottom"});
    EXPECT_TRUE(bottom.GetGameObject().ActiveSelf());
}

TEST_F(BaseModalManagerTest, ANonCloseableTopWindowConsumesTheBackKeyAndStays) {
    TestModal& below = OpenWindow("Below", true);
    TestModal& locked = OpenWindow("Locked", false);
    scene.Frames(30);
    // True means that the key was used up, even though nothing closed. A false here would let the
    // key be passed on although a window is open.
    EXPECT_TRUE(manager->ProcessBackButton());
    scene.Next().BackKey();
    scene.Frames(1);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"Below", "Locked"}));
    // A direct Close works on a window that isn't closeable; the flag only holds off the user's
    // ways of closing tested here. With nothing open the key is no longer consumed.
    manager->Close(locked, true);
    manager->Close(below, false);
    EXPECT_FALSE(manager->ProcessBackButton());
}

// The background fills the screen behind the panel too, so a touch on the panel would close the
// window if the blocking component didn't stop it.
TEST_F(BaseModalManagerTest, BackgroundClosesOnlyWhereThePanelDoesNotBlock) {
    OpenWindow("W", true);
    scene.Frames(12);
    scene.Next().Touch(0, {500, 1000}, TouchPhase::Began); // on the panel
    scene.Frames(1);
    EXPECT_EQ(Opened(), std::vector<std::string>{"W"});
    scene.Next().Touch(0, {50, 50}, TouchPhase::Began); // on the background
    scene.Frames(1);
    EXPECT_TRUE(manager->OpenedModals().empty());
}

TEST_F(BaseModalManagerTest, AWindowClosedAndDestroyedBeforeItShowedNeverShows) {
    GameObject& holder = scene.harness.runtime.ActiveScene().CreateObject("Templates");
    holder.SetActive(false);
    TestModal& slow = Window("Slow", false, true);
    TestModal& prefab = Window("Early", true, true, &holder);
    manager->Open(slow, nullptr, {});
    scene.Frames(3);
    ASSERT_TRUE(slow.ActiveCoroutine);
    TestModal& early = manager->Open(prefab, nullptr, {}); // waits for Slow to appear
    // Early is still waiting for Slow, so its start is pending when its copy goes away.
    manager->Close(early, true);
    // Long enough for Slow to finish appearing, the moment at which Early would have begun. The
    // log must not name Early at all, not even for a close, since the manager's Close here does
    // not pass through the window's own.
    scene.Frames(20);
    for (const std::string& line : log) EXPECT_EQ(line.find("Early"), std::string::npos) << line;
    EXPECT_EQ(Opened(), std::vector<std::string>{"Slow"});
}

} // namespace
