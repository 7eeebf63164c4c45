/*
 * Drives a runtime frame by frame with a fixed time step and compares the handler calls it makes
 * with exact expected logs. Recorder components append one line per call to a vector owned by the
 * test, so the order of calls and their frame numbers are checked together. Several tests hook
 * work into the host's onUpdate, which lets a change happen in the middle of a frame. Others load
 * scenes, copy templates or make handlers throw, and the transform tests compare world placement
 * with values worked out from the local ones.
 */
#include "support/EngineHarness.h"

#include "engine/core/ObjectMap.h"
#include "engine/routines/Routine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Engine::GameObject;
using Engine::Runtime;
using Engine::Scene;
using TestSupport::EngineHarness;
using TestSupport::Probe;

// Appends "<tag>:<handler>@<frame>" for each handler call.
class Recorder : public Engine::Cloneable<Recorder> {
public:
    // Not owned, and null until the test sets it; Mark then writes nothing. In a live scene
    // OnCreate runs inside AddComponent, before the test can set this, so it leaves no line.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    Recorder* partner = nullptr; // a reference into the same tree, remapped on copy

    // Swaps the copied pointer for the matching component of the new tree; without this the copy's
    // partner would still point into the template.
    void RemapReferences(const Engine::ObjectMap& map) override { map.Remap(partner); }

protected:
    void Mark(const char* what) {
        if (log) log->push_back(tag + ":" + what + "@" + std::to_string(Engine::Time::FrameCount()));
    }
    void OnCreate() override { Mark("create"); }
    void OnStart() override { Mark("start"); }
    void OnUpdate() override { Mark("update"); }
    void OnLateUpdate() override { Mark("late"); }
    void OnDestroy() override { Mark("destroy"); }
    void OnApplicationPause(bool paused) override { Mark(paused ? "away" : "back"); }
};

TEST(Runtime, FrameRunsStartUpdateRoutinesLateUpdateThenDestruction) {
    EngineHarness h;
    std::vector<std::string> log;
    auto& rec = h.runtime.ActiveScene().CreateObject("A").AddComponent<Recorder>();
    rec.log = &log;
    rec.tag = "a";
    log.clear(); // OnCreate ran inside AddComponent: the scene is live
    h.host->onUpdate = [&] {
        // The routine starts in frame 0, stops at NextFrame and resumes in frame 1 after the
        // updates, so its line follows the destroy request made in that frame's update.
        if (h.Frame() == 0)
            h.host->StartRoutine([](std::vector<std::string>& l) -> Engine::Routine {
                // The log comes in as a parameter because a coroutine keeps its parameters in its
                // own frame. A capture would live in the temporary lambda, which is gone when the
                // routine resumes.
                co_await Engine::NextFrame{};
                l.push_back("routine@" + std::to_string(Engine::Time::FrameCount()));
            }(log));
        // The host updates ahead of A, so this request already takes a:update@1 and a:late@1 out
        // of the log.
        if (h.Frame() == 1) {
            h.runtime.Destroy(rec.GetGameObject());
            log.push_back("destroy requested");
        }
    };
    h.Frames(3);
    // Once its destruction is requested the object gets no handler but OnDestroy, at the frame's end.
    EXPECT_EQ(log, (std::vector<std::string>{"a:start@0", "a:update@0", "a:late@0", "destroy requested", "routine@1",
                                             "a:destroy@1"}));
}

TEST(Runtime, HandlersRunOnlyForActiveObjectsAndStartWaitsForFirstActivation) {
    // Locals are destroyed in reverse order, so a log declared before the harness is still there
    // when teardown calls OnDestroy on the objects that are left.
    std::vector<std::string> log;
    EngineHarness h;
    auto& parent = h.runtime.ActiveScene().CreateObject("Parent");
    auto& child = parent.CreateChild("Child");
    auto& rec = child.AddComponent<Recorder>();
    rec.log = &log;
    rec.tag = "c";
    // The child itself stays active, but an inactive parent is enough to hold back its start
    // through frames 0 and 1. Frame 2 then gives it start, update and late update together.
    parent.SetActive(false);
    h.Frames(2);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child.ActiveInHierarchy());
    parent.SetActive(true);
    h.Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c:start@2", "c:update@2", "c:late@2"}));
}

// The runtime keeps its list of components between steps and frames; whatever a handler changes
// must reach the rest of the step and the steps after it.
TEST(Runtime, ChangesAHandlerMakesReachTheRestOfItsStepAndTheStepsAfter) {
    std::vector<std::string> log;
    EngineHarness h;
    auto& a = h.runtime.ActiveScene().CreateObject("A");
    auto& b = h.runtime.ActiveScene().CreateObject("B");
    auto& c = h.runtime.ActiveScene().CreateObject("C");
    for (auto [object, tag] : {std::pair{&b, "b"}, std::pair{&c, "c"}}) {
        auto& rec = object->AddComponent<Recorder>();
        rec.log = &log;
        rec.tag = tag;
    }
    // Frame 0 takes the starts, so the log that is checked begins with the plain updates of frame
    // 1.
    h.Frames(1);
    log.clear();
    struct Changer : Engine::Cloneable<Changer> {
        // Must be set before the next frame: calling an empty std::function throws
        // std::bad_function_call.
        std::function<void()> update;
        void OnUpdate() override { update(); }
    };
    // Added after the recorders, yet it updates before them because A comes before B and C in the
    // scene. Its changes can therefore still affect b and c in the same update step.
    auto& changer = a.AddComponent<Changer>();
    changer.update = [&] {
        switch (Engine::Time::FrameCount()) {
        case 2: b.SetActive(false); break;   // b misses this update, and the late one
        // An object activated in the middle of a step does not join that step: frame 3 has
        // b:late@3 but no b:update@3, although b comes after A.
        case 3: b.SetActive(true); break;    // b is back for the late one already
        case 4: h.runtime.Destroy(c); break; // c gets nothing more but its OnDestroy
        case 5: {
            // It sits behind b's first recorder on the same object and follows it in each step:
            // b:update@6, then n:update@6.
            auto& late = b.AddComponent<Recorder>(); // starts with the next frame
            late.log = &log;
            late.tag = "n";
        } break;
        default: break;
        }
    };
    h.Frames(6);
    EXPECT_EQ(log, (std::vector<std::string>{"b:update@1", "c:update@1", "b:late@1", "c:late@1", // frame 1
                                             "c:update@2", "c:late@2",                           // frame 2
                                             "c:update@3", "b:late@3", "c:late@3",               // frame 3
                                             "b:update@4", "b:late@4", "c:destroy@4",            // frame 4
                                             "b:update@5", "b:late@5",                           // frame 5
                                             "n:start@6", "b:update@6", "n:update@6", "b:late@6", "n:late@6"}));
}

TEST(Runtime, AnExceptionEndsOnlyThatHandlersWork) {
    EngineHarness h;
    TestSupport::LogCapture capture;
    int laterUpdates = 0;
    // Throws in both frames, so the two captured messages also show that a component that failed
    // is called again in the next frame.
    h.host->onUpdate = [] { throw std::runtime_error("handler failed"); };
    h.runtime.ActiveScene().CreateObject("Later").AddComponent<Probe>().onUpdate = [&] { ++laterUpdates; };
    h.Frames(2);
    EXPECT_EQ(laterUpdates, 2);
    EXPECT_EQ(capture.Texts(Engine::LogLevel::Exception),
              (std::vector<std::string>{"handler failed", "handler failed"}));
}

TEST(Runtime, AnyFailureOfAHandlerAHookOrADeferredSceneLoadIsLoggedAndEndsOnlyThatWork) {
    enum class Site { Handler, FrameStartHook, SceneLoad };
    struct Case {
        Site site;
        bool standard; // a std::exception, or anything else thrown
        const char* logged;
    };
    const Case cases[] = {
        {Site::Handler, true, "it failed"},        {Site::Handler, false, "unknown error in a handler"},
        {Site::FrameStartHook, true, "it failed"}, {Site::FrameStartHook, false, "unknown error in a frame-start hook"},
        {Site::SceneLoad, true, "it failed"},      {Site::SceneLoad, false, "unknown error in a scene load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        EngineHarness h;
        TestSupport::LogCapture capture;
        auto fail = [standard = c.standard] {
            if (standard) throw std::runtime_error("it failed");
            // An int has no what() to log, so a fixed text naming the kind of work is expected
            // instead.
            throw 42;
        };
        int hooksAfter = 0, updatesAfter = 0;
        // A scene load destroys the objects of the scene it replaces. The host and the Later
        // object belong to the persistent scene, so the load requested below does not cut their
        // updates short.
        h.runtime.DontDestroyOnLoad(h.host->GetGameObject());
        if (c.site == Site::FrameStartHook) h.runtime.AddFrameStartHook(fail);
        // Registered after the failing hook, so a count of 2 shows that a hook behind one that
        // throws still runs in both frames.
        h.runtime.AddFrameStartHook([&] { ++hooksAfter; });
        if (c.site == Site::Handler) h.host->onUpdate = fail;
        if (c.site == Site::SceneLoad) {
            h.runtime.RegisterScene(1, "Broken", [&](Scene&) { fail(); });
            h.host->onUpdate = [&] {
                if (h.Frame() == 0) h.runtime.LoadScene(1);
            };
        }
        h.runtime.PersistentScene().CreateObject("Later").AddComponent<Probe>().onUpdate = [&] { ++updatesAfter; };
        ASSERT_NO_THROW(h.Frames(2));
        EXPECT_EQ(hooksAfter, 2);
        EXPECT_EQ(updatesAfter, 2);
        const auto logged = capture.Texts(Engine::LogLevel::Exception);
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.front(), c.logged);
        // The scene is requested once, in frame 0, and fails once at that frame's end; a handler
        // or hook fails in each of the two frames.
        EXPECT_EQ(logged.size(), c.site == Site::SceneLoad ? 1u : 2u);
    }
}

TEST(Runtime, APauseChangeReachesActiveStartedComponentsOnceInTheFrameItIsSeen) {
    std::vector<std::string> log; // outlives the objects, which log their OnDestroy
    EngineHarness h;
    auto add = [&](const char* tag) -> Recorder& {
        auto& r = h.runtime.ActiveScene().CreateObject(tag).AddComponent<Recorder>();
        r.log = &log;
        r.tag = tag;
        return r;
    };
    add("a");
    // Switched off before its first frame, b never starts and so hears nothing of the pause.
    Recorder& inactive = add("b");
    inactive.GetGameObject().SetActive(false);
    h.Frames(1);
    log.clear();
    h.host->onUpdate = [&] {
        if (h.Frame() == 1) add("c"); // starts in frame 2, after that frame's step 1
    };
    h.platform.SetApplicationPaused(true);
    h.Frames(1); // frame 1
    // c has not started when frame 2 handles the resume, so it gets no back line. By the time it
    // starts the application is no longer away, and there is nothing to tell it.
    h.platform.SetApplicationPaused(false);
    h.Frames(2); // frames 2 and 3: the resume is seen once
    std::vector<std::string> pauses;
    for (const auto& line : log)
        if (line.find("away") != std::string::npos || line.find("back") != std::string::npos) pauses.push_back(line);
    EXPECT_EQ(pauses, (std::vector<std::string>{"a:away@1", "a:back@2"}));
}

TEST(Runtime, AComponentThatStartsWhileAwayLearnsItRightAfterItsStart) {
    std::vector<std::string> log;
    EngineHarness h;
    h.platform.SetApplicationPaused(true); // away before the first frame, as an app opened in the background
    auto& r = h.runtime.ActiveScene().CreateObject("a").AddComponent<Recorder>();
    r.log = &log;
    r.tag = "a";
    // Frame 1 adds no second away line: the state is told once after the start, and then again
    // only when it changes.
    h.Frames(2);
    h.platform.SetApplicationPaused(false);
    h.Frames(1);
    std::vector<std::string> seen;
    for (const auto& line : log)
        if (line.find("update") == std::string::npos && line.find("late") == std::string::npos) seen.push_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"a:start@0", "a:away@0", "a:back@2"}));
}

TEST(Runtime, SceneBuildDefersOnCreateUntilTheWholeSceneExistsAndPersistentObjectsSurviveLoads) {
    std::vector<std::string> log;
    Engine::NullPlatform platform;
    Runtime runtime(platform);
    Recorder* persistentRec = nullptr;
    runtime.RegisterScene(0, "Start", [&](Scene& scene) {
        // While a scene is being built OnCreate is held back, so log and tag are in place when it
        // runs and a:create@0 is recorded.
        auto& a = scene.CreateObject("A").AddComponent<Recorder>();
        a.log = &log;
        a.tag = "a";
        log.push_back("built a");
        auto& b = scene.CreateObject("B");
        // Being inactive does not hold back OnCreate as it does OnStart: b:create@0 is still
        // expected.
        b.SetActive(false);
        auto& rb = b.AddComponent<Recorder>();
        rb.log = &log;
        rb.tag = "b";
        persistentRec = &a;
    });
    runtime.RegisterScene(1, "Next", [&](Scene& scene) { scene.CreateObject("C"); });
    // Outside a frame LoadScene finishes before it returns, so the log can be checked at once. No
    // frame runs in this test, hence @0 on each handler line and no start lines.
    runtime.LoadScene(0);
    EXPECT_EQ(log, (std::vector<std::string>{"built a", "a:create@0", "b:create@0"}));

    // Has to come before the next load: it moves A out of the active scene, and only b is left to
    // be destroyed with that scene.
    runtime.DontDestroyOnLoad(persistentRec->GetGameObject());
    log.clear();
    runtime.LoadScene(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b:destroy@0"}));
    EXPECT_EQ(runtime.ActiveScene().GetName(), "Next");
    ASSERT_EQ(runtime.PersistentScene().Roots().size(), 1u);
    EXPECT_EQ(runtime.PersistentScene().Roots()[0]->GetName(), "A");
}

TEST(Runtime, SceneLoadRequestedInAFrameTakesEffectAtItsEnd) {
    EngineHarness h;
    h.runtime.RegisterScene(1, "Next", [](Scene& scene) { scene.CreateObject("Fresh"); });
    Engine::SceneLoad load;
    h.host->onUpdate = [&] {
        if (h.Frame() == 0) {
            // Within a frame this only records the request. Loading at once would take the scene's
            // objects away while handlers are still running.
            load = h.runtime.LoadSceneAsync(1);
            EXPECT_FALSE(load.IsDone());
            EXPECT_EQ(h.runtime.ActiveScene().GetName(), "Test");
        }
    };
    h.Frames(1);
    EXPECT_TRUE(load.IsDone());
    EXPECT_NE(h.runtime.ActiveScene().Find("Fresh"), nullptr);
}

TEST(Runtime, TemplateCopiesAreWholeTreesWithReferencesRemappedAndTemplatesGetNoHandlers) {
    std::vector<std::string> log; // outlives the runtime, whose teardown still reports OnDestroy
    EngineHarness h;
    auto tpl = GameObject::CreateTemplate("Window");
    auto& button = tpl->CreateChild("Button");
    button.SetActive(false);
    button.GetTransform().SetLocalPosition({1, 2, 3});
    auto& root = tpl->AddComponent<Recorder>();
    auto& leaf = button.AddComponent<Recorder>();
    root.log = leaf.log = &log;
    root.tag = "root";
    leaf.tag = "leaf";
    root.partner = &leaf;
    // The log is already set on both recorders, so an empty log after this frame shows that the
    // template tree gets no start, update or late update.
    h.Frames(1);
    EXPECT_TRUE(log.empty());

    auto& parent = h.runtime.ActiveScene().CreateObject("Parent");
    // Returns the counterpart of root in the new tree. The copies carry the template's log and tag
    // before OnCreate runs, so both create lines are there on return, the one from the inactive
    // Button included.
    Recorder& copy = h.runtime.Instantiate(root, *tpl, &parent.GetTransform());
    EXPECT_EQ(log, (std::vector<std::string>{"root:create@0", "leaf:create@0"}));
    EXPECT_NE(&copy, &root);
    ASSERT_NE(copy.partner, nullptr);
    EXPECT_NE(copy.partner, &leaf);
    EXPECT_EQ(&copy.partner->GetGameObject(), copy.GetGameObject().FindInChildren("Button"));
    EXPECT_FALSE(copy.partner->GetGameObject().ActiveSelf());
    EXPECT_EQ(copy.partner->GetTransform().LocalPosition(), (Engine::Vector3{1, 2, 3}));
    EXPECT_EQ(copy.GetTransform().Parent(), &parent.GetTransform());
}

TEST(Runtime, CopyingAComponentWithoutCloneSupportIsAClearError) {
    EngineHarness h;
    auto tpl = GameObject::CreateTemplate("T");
    // Adding a Probe to a template is accepted; the missing clone support shows only when the tree
    // is copied.
    tpl->AddComponent<Probe>();
    EXPECT_THROW(h.runtime.Instantiate(*tpl), std::logic_error);
}

TEST(Runtime, SearchesWalkRootsInOrderEachSubtreeDepthFirstIncludingInactive) {
    EngineHarness h;
    auto& scene = h.runtime.ActiveScene();
    auto& r1 = scene.CreateObject("r1");
    auto& c1 = r1.CreateChild("c1");
    c1.CreateChild("g1").AddComponent<Recorder>().tag = "g1";
    c1.SetActive(false);
    r1.CreateChild("c2").AddComponent<Recorder>().tag = "c2";
    scene.CreateObject("r2").AddComponent<Recorder>().tag = "r2";
    // Added last but found first, because the order follows the tree and an object comes before
    // its children: r1, g1 below the inactive c1, c2, then the next root r2.
    r1.AddComponent<Recorder>().tag = "r1";
    std::vector<std::string> order;
    for (Recorder* r : scene.FindComponents<Recorder>()) order.push_back(r->tag);
    EXPECT_EQ(order, (std::vector<std::string>{"r1", "g1", "c2", "r2"}));
}

TEST(Transform, WorldPlacementFollowsParentAndReparentingKeepsWorldPlacement) {
    EngineHarness h;
    auto& parent = h.runtime.ActiveScene().CreateObject("P");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    parent.GetTransform().SetLocalRotation(Engine::Quaternion::AngleAxis(90, {0, 1, 0}));
    parent.GetTransform().SetLocalScale({2, 2, 2});
    auto& child = parent.CreateChild("C");
    child.GetTransform().SetLocalPosition({1, 0, 0});
    // The parent's scale makes (1, 0, 0) into (2, 0, 0), its 90 degree turn about y makes that (0,
    // 0, -2), and its position moves it to (10, 0, -2).
    Engine::Vector3 world = child.GetTransform().Position();
    EXPECT_NEAR(world.x, 10, 1e-5);
    EXPECT_NEAR(world.z, -2, 1e-5);

    // Without a parent the child becomes the last root of the scene, and its local values are
    // reworked so that the world position stays the same.
    child.GetTransform().SetParent(nullptr);
    Engine::Vector3 after = child.GetTransform().Position();
    EXPECT_NEAR(after.x, 10, 1e-5);
    EXPECT_NEAR(after.z, -2, 1e-5);
    EXPECT_EQ(h.runtime.ActiveScene().Roots().back().get(), &child);

    auto& a = parent.CreateChild("a");
    auto& b = parent.CreateChild("b");
    // Moves b in front of a, whose index goes from 0 to 1.
    b.GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(&parent.GetTransform().GetChild(0), &b.GetTransform());
    EXPECT_EQ(a.GetTransform().GetSiblingIndex(), 1u);
    // A parent placed under its own child would close a loop, and a walk up the parents would
    // never end.
    EXPECT_THROW(parent.GetTransform().SetParent(&a.GetTransform()), std::invalid_argument);
}

// World values are kept between asks; each kind of change above an object must reach it, to the bit.
TEST(Transform, KeptWorldValuesFollowEveryChangeAboveThemExactly) {
    EngineHarness h;
    Scene& scene = h.runtime.ActiveScene();
    auto& top = scene.CreateObject("Top");
    auto& middle = top.CreateChild("Middle");
    auto& leaf = middle.CreateChild("Leaf");
    auto& other = scene.CreateObject("Other");
    other.GetTransform().SetLocalPosition({-3, 1, 2});
    other.GetTransform().SetLocalRotation(Engine::Quaternion::AngleAxis(30, {0, 0, 1}));
    leaf.GetTransform().SetLocalPosition({1, 2, 3});
    // The world placement worked out from the local values, nothing kept.
    struct Fresh {
        // These helpers climb to the root by recursion. Because the results are compared exactly,
        // the order of the operations matters: float rounding changes with it.
        static Engine::Vector3 Scale(const Engine::Transform& t) {
            return t.Parent() ? Engine::Vector3::Scale(Scale(*t.Parent()), t.LocalScale()) : t.LocalScale();
        }
        static Engine::Quaternion Rotation(const Engine::Transform& t) {
            return t.Parent() ? Rotation(*t.Parent()) * t.LocalRotation() : t.LocalRotation();
        }
        // The parent's scale is applied to the local position first, then its rotation, then its
        // position.
        static Engine::Vector3 Position(const Engine::Transform& t) {
            const Engine::Transform* p = t.Parent();
            return p ? Position(*p) + Rotation(*p) * Engine::Vector3::Scale(Scale(*p), t.LocalPosition())
                     : t.LocalPosition();
        }
    };
    // The steps run in this order on one tree and build on each other: moving Other reaches the
    // leaf only because the step before has put Middle under it.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"top moves",
         [&] {
             top.GetTransform().SetLocalPosition({5, 0, 0});
         }},
        {"top turns",
         [&] {
             top.GetTransform().SetLocalRotation(Engine::Quaternion::AngleAxis(90, {0, 1, 0}));
         }},
        {"middle grows",
         [&] {
             middle.GetTransform().SetLocalScale({2, 3, 4});
         }},
        {"middle is placed in the world",
         [&] {
             middle.GetTransform().SetPosition({7, 8, 9});
         }},
        {"middle is turned in the world",
         [&] {
             middle.GetTransform().SetRotation(Engine::Quaternion::AngleAxis(45, {1, 0, 0}));
         }},
        {"middle moves under another root", [&] { middle.GetTransform().SetParent(&other.GetTransform(), false); }},
        {"that root moves",
         [&] {
             other.GetTransform().SetLocalPosition({0, -4, 0});
         }},
        {"the leaf moves back, keeping its place", [&] { leaf.GetTransform().SetParent(&top.GetTransform()); }},
        {"top moves again",
         [&] {
             top.GetTransform().SetLocalPosition({0, 0, 6});
         }},
    };
    for (const auto& [what, change] : changes) {
        (void)leaf.GetTransform().Position(); // keeps it
        // The count is shared by all transforms. It is read just before the change and only has to
        // rise; by how much is not fixed.
        const std::uint64_t before = Engine::Transform::ChangeCount();
        change();
        EXPECT_GT(Engine::Transform::ChangeCount(), before) << what;
        const Engine::Transform& t = leaf.GetTransform();
        const Engine::Vector3 p = t.Position(), expected = Fresh::Position(t);
        // Compared with == because a tolerance would let a slightly outdated kept value pass.
        EXPECT_TRUE(p.x == expected.x && p.y == expected.y && p.z == expected.z) << what;
        const Engine::Quaternion r = t.Rotation(), expectedRotation = Fresh::Rotation(t);
        EXPECT_TRUE(r.x == expectedRotation.x && r.y == expectedRotation.y && r.z == expectedRotation.z &&
                    r.w == expectedRotation.w)
            << what;
        const Engine::Vector3 s = t.LossyScale(), expectedScale = Fresh::Scale(t);
        EXPECT_TRUE(s.x == expectedScale.x && s.y == expectedScale.y && s.z == expectedScale.z) << what;
    }
}

TEST(Runtime, ClockAdvancesByTheFixedDeltaEveryFrame) {
    EngineHarness h(0.25f);
    h.Frames(4);
    // Frames count from 0, so the fourth has index 3, while the game time includes all four: 4 *
    // 0.25 = 1. A quarter is exact in binary, so no rounding error builds up.
    EXPECT_EQ(h.runtime.GetClock().frameIndex, 3u);
    EXPECT_DOUBLE_EQ(h.runtime.GetClock().gameTime, 1.0);
    EXPECT_FLOAT_EQ(Engine::Time::DeltaTime(), 0.25f);
}

} // namespace
