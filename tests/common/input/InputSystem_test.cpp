/*
 * Feeds scripted touches to the input system frame by frame and checks who gets called, in what
 * order and what is remembered about each finger. Recorders add themselves to the system's
 * subscriber lists when they start, then turn each callback into a line of text in a log that the
 * tests compare as a whole. The scene also exposes the system's per-finger records, its raycast
 * count and the errors raised in ticks. Elements created later lie in front of earlier ones, so
 * creation order decides who is asked first.
 */
#include "support/UiScene.h"

#include "common/input/BlockingInputComponent.h"
#include "common/input/InputHelper.h"
#include "common/input/InputSubscriber.h"
#include "common/input/InputSystem.h"
#include "common/exceptions/NotImplementedError.h"
#include "common/input/SimpleButton.h"
#include "common/input/UiHelper.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Assets::Common::Scripts;
using Contracts::ITouchSubscriber;
using Engine::TouchPhase;
using Engine::Vector2;

// Records every callback as text; registers for each kind it was asked to.
class Recorder : public Components::InputSubscriber,
                 public Contracts::ITouchBeginSubscriber,
                 public Contracts::ITouchMoveSubscriber,
                 public Contracts::ITouchEndSubscriber {
public:
    // Only the address of the log is kept, so the log must outlive the recorder. Blocking is on
    // unless a test turns it off, which hides whatever lies behind this item from begin callbacks.
    Recorder(std::vector<std::string>& log, bool begin, bool move, bool end, bool block = true)
        : log(&log), begin(begin), move(move), end(end) {
        blockInput = block;
    }

    void TouchBeganCallback(Vector2 p) override { Log("began", p); }
    void TouchMoveCallback(const std::vector<Engine::Touch>& moved,
                           const std::vector<ITouchSubscriber*>& initial) override {
        // Logs the position of the first moved touch only, and the list must not be empty because
        // front() is read unchecked. The two counts stand in for the rest of the arguments.
        Log("moved", moved.front().position,
            std::to_string(moved.size()) + " moved, " + std::to_string(initial.size()) + " initial");
        // Copied, so that a test can still compare the list once the callback has returned.
        lastInitial = initial;
    }
    void TouchEndCallback(Vector2 endPos, Vector2 delta, const std::vector<ITouchSubscriber*>& initial,
                          const std::vector<ITouchSubscriber*>& endTouches) override {
        Log("ended", endPos, "delta " + Text(delta));
        lastInitial = initial;
        lastEnd = endTouches;
    }

    std::vector<ITouchSubscriber*> lastInitial, lastEnd;

protected:
    // Registration waits for the start, so a recorder is in no list until a frame has run. The
    // lists take a plain pointer to this object, once per requested kind.
    void OnStart() override {
        InputSubscriber::OnStart();
        if (begin) inputSystem->OnBeginTouchSubscribers.push_back(this);
        if (move) inputSystem->OnMoveSubscribers.push_back(this);
        if (end) inputSystem->OnEndTouchSubscribers.push_back(this);
    }

private:
    // The casts cut off fractions, so 130.7 would be shown as 130. The tests use whole
    // coordinates, which keeps the text exact.
    static std::string Text(Vector2 v) {
        return "(" + std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) + ")";
    }
    void Log(const char* what, Vector2 p, const std::string& extra = {}) {
        // The object name leads the line, which is how a test tells items apart: "R ended
        // (130,180) delta (30,-20)".
        log->push_back(GetGameObject().GetName() + " " + what + " " + Text(p) + (extra.empty() ? "" : " " + extra));
    }
    std::vector<std::string>* log;
    bool begin, move, end;
};

class InputSystemTest : public ::testing::Test {
protected:
    // By default an item listens to begins only and blocks. All items of a test write to the
    // fixture's one log, so the order of calls across items can be compared too.
    Recorder& Item(const std::string& name, float x, float y, float size, bool begin = true, bool move = false,
                   bool end = false, bool block = true, Engine::GameObject* parent = nullptr) {
        return scene.Element(name, x, y, size, size, parent).AddComponent<Recorder>(log, begin, move, end, block);
    }
    // The system's lists hold ITouchSubscriber pointers, so a recorder is converted to that base
    // before it is compared with their entries.
    ITouchSubscriber* Sub(Recorder& r) { return &r; }

    TestSupport::UiScene scene;
    std::vector<std::string> log;
};

TEST_F(InputSystemTest, BlockingDecidesWhoBehindTheFrontItemIsCalled) {
    struct Case {
        bool frontBlocks;
        bool panel;
        std::vector<std::string> expected;
    };
    // In the third case Front lets the touch through, the walk goes on to Panel, and Panel stops
    // it before Back. Without the panel, the second case shows Back being reached.
    const std::vector<Case> cases = {
        {true, false, {"Front began (500,500)"}},
        {false, false, {"Front began (500,500)", "Back began (500,500)"}},
        // A blocking panel between them: the item in front still gets it, the one behind does not.
        {false, true, {"Front began (500,500)"}},
    };
    for (const Case& c : cases) {
        // A scene and a log of its own for each case, so items from an earlier case can neither
        // receive the touch nor add lines.
        TestSupport::UiScene local;
        std::vector<std::string> calls;
        local.Element("Back", 500, 500, 200, 200).AddComponent<Recorder>(calls, true, false, false);
        if (c.panel) local.Element("Panel", 500, 500, 800, 800).AddComponent<Components::BlockingInputComponent>();
        local.Element("Front", 500, 500, 100, 100).AddComponent<Recorder>(calls, true, false, false, c.frontBlocks);
        local.Next().Touch(0, {500, 500}, TouchPhase::Began);
        local.Frames(2);
        EXPECT_EQ(calls, c.expected) << "front blocks " << c.frontBlocks << ", panel " << c.panel;
    }
}

TEST_F(InputSystemTest, TwoFingersInOneFrameShareTheFirstTouchsHitList) {
    Recorder& a = Item("A", 200, 200, 100);
    Item("B", 800, 800, 100);
    // Finger 3 lands on A and finger 4 on B, yet B is never called: both fingers use the list
    // found under finger 3.
    scene.Next().Touch(3, {200, 200}, TouchPhase::Began).Touch(4, {800, 800}, TouchPhase::Began);
    auto before = Engine::EventSystem::RaycastCount();
    scene.Frames(1);
    // The counter is static and may already have counted other raycasts, so only the difference
    // across this frame is compared.
    EXPECT_EQ(Engine::EventSystem::RaycastCount() - before, 1u);
    // Both fingers are served with what lies under the first one.
    EXPECT_EQ(log, (std::vector<std::string>{"A began (200,200)", "A began (800,800)"}));
    const auto& initial = scene.input->InitialyTouchedObjects();
    ASSERT_EQ(initial.size(), 2u);
    // Records are keyed by finger id, not by position in the frame, hence 3 and 4. Finger 4 gets
    // A's list but keeps its own position.
    EXPECT_EQ(initial.at(3), std::vector<ITouchSubscriber*>{Sub(a)});
    EXPECT_EQ(initial.at(4), std::vector<ITouchSubscriber*>{Sub(a)});
    EXPECT_EQ(scene.input->InitialPositions().at(4), (Vector2{800, 800}));
}

TEST_F(InputSystemTest, EndCallbackGetsTheMoveDeltaAndBothHitListsCancelledTouchesGetNone) {
    Recorder& r = Item("R", 110, 190, 100, true, false, true);
    // The delta runs from where the finger went down: 130 - 100 = 30 and 180 - 200 = -20. Measured
    // from the stationary point in between it would be (10,-10).
    scene.Next().Touch(1, {100, 200}, TouchPhase::Began);
    scene.After(1).Touch(1, {120, 190}, TouchPhase::Stationary);
    scene.After(2).Touch(1, {130, 180}, TouchPhase::Ended);
    scene.After(3).Touch(2, {100, 200}, TouchPhase::Began);
    // Finger 2 adds a "began" line but no "ended" line, so the lists checked below are still the
    // ones from finger 1.
    scene.After(4).Touch(2, {100, 200}, TouchPhase::Canceled);
    scene.Frames(6);
    EXPECT_EQ(log,
              (std::vector<std::string>{"R began (100,200)", "R ended (130,180) delta (30,-20)", "R began (100,200)"}));
    EXPECT_EQ(r.lastEnd, std::vector<ITouchSubscriber*>{Sub(r)});
    EXPECT_EQ(r.lastInitial, std::vector<ITouchSubscriber*>{Sub(r)});
    // The ended finger's record is gone; the cancelled one's stays.
    EXPECT_EQ(scene.input->InitialyTouchedObjects().count(1), 0u);
    EXPECT_EQ(scene.input->InitialyTouchedObjects().count(2), 1u);
}

TEST_F(InputSystemTest, MoveCallsEveryHitSubscriberOncePerFrameWithAllMovedTouches) {
    Item("Back", 500, 500, 300, true, true);
    Item("Front", 500, 500, 100, true, true); // blocks, but moves ignore blocking
    scene.Next().Touch(0, {500, 500}, TouchPhase::Began);
    // Finger 7 never went down, yet it counts towards "2 moved" because the callback gets all
    // moved touches of the frame. The single initial entry is Front, which kept the begin from
    // reaching Back. Back still gets the move, as it lies under the finger now.
    scene.After(1).Touch(0, {505, 505}, TouchPhase::Moved).Touch(7, {900, 100}, TouchPhase::Moved);
    // A finger that never went down while anyone listened has no record: no move callback.
    scene.After(2).Touch(9, {500, 500}, TouchPhase::Moved);
    scene.Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"Front began (500,500)", "Front moved (505,505) 2 moved, 1 initial",
                                             "Back moved (505,505) 2 moved, 1 initial"}));
}

TEST_F(InputSystemTest, DuplicateRegistrationIsCalledPerEntryAndDestroyRemovesOneEntry) {
    Recorder& r = Item("R", 500, 500, 100);
    // Lets the recorder register itself first, so the entry pushed by hand becomes the second one
    // and a single touch logs two lines.
    scene.Frames(1);
    scene.input->OnBeginTouchSubscribers.push_back(&r);
    scene.Next().Touch(0, {500, 500}, TouchPhase::Began);
    scene.Frames(1);
    EXPECT_EQ(log.size(), 2u);
    // The recorder takes out one entry as it goes, not every entry that points to it.
    scene.harness.runtime.Destroy(r.GetGameObject());
    scene.Frames(1);
    EXPECT_EQ(scene.input->OnBeginTouchSubscribers.size(), 1u);
    // The entry left over still points to the destroyed recorder, so it is dropped before anything
    // can dispatch to it.
    scene.input->OnBeginTouchSubscribers.clear();
}

TEST_F(InputSystemTest, QuietFramesAndMissesLeaveRecordsAsTheyAre) {
    Item("R", 500, 500, 100);
    scene.Next().Touch(5, {10, 10}, TouchPhase::Began);
    scene.Frames(1);
    // A touch on nothing still records an empty list and the position.
    ASSERT_EQ(scene.input->InitialyTouchedObjects().count(5), 1u);
    EXPECT_TRUE(scene.input->InitialyTouchedObjects().at(5).empty());
    auto before = Engine::EventSystem::RaycastCount();
    // Frames without touches do no raycast at all, and they leave the record of finger 5 in place
    // even though that finger is no longer reported.
    scene.Frames(3);
    EXPECT_EQ(Engine::EventSystem::RaycastCount(), before);
    EXPECT_EQ(scene.input->InitialPositions().at(5), (Vector2{10, 10}));
    EXPECT_TRUE(log.empty());
}

TEST_F(InputSystemTest, AnErrorInACallbackEndsTheFramesDispatchWithoutARecord) {
    Item("Behind", 500, 500, 300);
    auto& button = scene.Element("Bare", 500, 500, 100, 100).AddComponent<Components::SimpleButton>();
    // With blocking off, Behind would be next in line. Its empty log therefore shows that the
    // error ended the walk, not that the button hid it.
    button.SetBlockInput(false);
    scene.Next().Touch(0, {500, 500}, TouchPhase::Began);
    scene.Frames(1);
    // The scene collects the message of an error raised in a tick, so the test can go on. The
    // error's type is checked by the direct call at the end.
    ASSERT_EQ(scene.tickErrors.size(), 1u);
    EXPECT_EQ(scene.tickErrors[0], "Button 'Bare' has no action");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(scene.input->InitialyTouchedObjects().empty());
    EXPECT_THROW(button.TouchBeganCallback({}), Exceptions::NotImplementedError);
}

TEST_F(InputSystemTest, HelpersReadTheFirstTouchAndSkipInactiveHits) {
    Engine::GameObject& shown = scene.Element("Shown", 500, 500, 100, 100);
    Engine::GameObject& hidden = scene.Element("Hidden", 500, 500, 100, 100); // drawn over Shown
    hidden.SetActive(false);
    Engine::GameObject& closedPanel = scene.Element("ClosedPanel", 500, 500, 300, 300);
    Engine::GameObject& inClosedPanel = scene.Element("InClosedPanel", 500, 500, 100, 100, &closedPanel);
    // InClosedPanel stays active itself and is hidden only through its parent, so this covers a
    // different case from Hidden, which is switched off directly.
    closedPanel.SetActive(false);
    // No frame with a touch has run yet, and the helpers then answer with empty lists and false
    // instead of raising an error.
    EXPECT_TRUE(Helpers::UiHelper::GetCurrentlyHoverdObjects().empty());
    EXPECT_FALSE(Helpers::UiHelper::IsPointerOverUIObject(&shown));
    EXPECT_TRUE(Helpers::InputHelper::GetTouchesPositionsInWorld(5).empty());

    std::vector<Engine::GameObject*> hovered;
    bool over = false, overInactive = true;
    std::vector<Engine::Vector3> world;
    // The helpers are called from inside the tick, where they see the touches scripted for that
    // frame. The results are kept in locals and checked afterwards.
    scene.ticks.push_back([&] {
        hovered = Helpers::UiHelper::GetCurrentlyHoverdObjects();
        over = Helpers::UiHelper::IsPointerOverUIObject(&shown);
        overInactive = Helpers::UiHelper::IsPointerOverUIObject(&hidden) ||
                       Helpers::UiHelper::IsPointerOverUIObject(&closedPanel) ||
                       Helpers::UiHelper::IsPointerOverUIObject(&inClosedPanel);
        world = Helpers::InputHelper::GetTouchesPositionsInWorld(5);
    });
    Engine::GameObject& cam = scene.harness.runtime.ActiveScene().CreateObject("Camera");
    cam.AddComponent<Engine::Camera>().fieldOfView = 90;
    scene.Next().Touch(0, {500, 500}, TouchPhase::Stationary).Touch(1, {0, 1000}, TouchPhase::Began);
    scene.Frames(1);
    EXPECT_EQ(hovered, std::vector<Engine::GameObject*>{&shown});
    EXPECT_TRUE(over);
    EXPECT_FALSE(overInactive);
    // At depth 5 a 90 degree view reaches 5 * tan(45°) = 5 units up and down, and 5 * 0.5 = 2.5 to
    // each side. The second touch has x = 0, the left edge, hence -2.5.
    ASSERT_EQ(world.size(), 2u);
    EXPECT_NEAR(world[0].z, 5, 1e-4f);
    EXPECT_NEAR(world[1].x, -2.5f, 1e-4f); // half the width at aspect 0.5 and 90 degrees
}

} // namespace
