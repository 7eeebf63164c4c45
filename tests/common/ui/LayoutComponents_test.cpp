/*
 * Checks the components that place, size, rotate or scale interface elements, by running engine
 * frames and reading the transforms, labels and images afterwards. The base fixture owns the
 * engine harness and registers the coroutine factory; derived fixtures add a ready-made stack of
 * children or a coarser frame time. Expected numbers follow from the sizes, gaps and frame lengths
 * given in each test, so changing one of those means working the expectations out again. Most
 * checks need at least one frame to pass first, because the components do their work as frames
 * run.
 */
#include "support/EngineHarness.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/exceptions/NotImplementedError.h"
#include "common/ui/ListItemFormatter.h"
#include "common/ui/ProgressBar.h"
#include "common/ui/PulsingUiComponent.h"
#include "common/ui/RoundIndicator.h"
#include "common/ui/VerticalAlignment.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Assets::Common::Scripts::Components;
using Assets::Common::Scripts::Coroutines::CoroutineFactory;
using Assets::Common::Scripts::Systems::DiContainer;
using Engine::GameObject;
using Engine::RectTransform;

struct Layout : ::testing::Test {
    explicit Layout(float deltaTime = 1.0f / 60.0f) : engine(deltaTime) {
        // The factory is built on this harness's host, so each fixture registers a fresh one
        // instead of relying on an earlier test's.
        DiContainer::RegisterInstance<CoroutineFactory>(std::make_shared<CoroutineFactory>(*engine.host));
    }

    GameObject& Box(const char* name, float width, float height, Engine::Transform* parent = nullptr) {
        GameObject& object = engine.runtime.ActiveScene().CreateObject(name, parent);
        object.AddComponent<RectTransform>().sizeDelta = {width, height};
        return object;
    }
    static float Y(GameObject& object) { return object.GetTransform().LocalPosition().y; }
    static float X(GameObject& object) { return object.GetTransform().LocalPosition().x; }

    TestSupport::EngineHarness engine;
};

struct VerticalStack : Layout {
    VerticalStack() {
        GameObject& list = Box("List", 300, 10);
        // This position, and the 7, 99 and 3 given to the children, are deliberately not what the
        // layout produces, so the tests can tell which coordinates it overwrites and which it
        // leaves.
        list.GetTransform().SetLocalPosition({5, 5, 5});
        // The 10 is the gap between neighbouring children; the flag makes the list's height follow
        // its content.
        alignment = &list.AddComponent<VerticalAlignment>(10.0f, true);
        content = list.GetComponent<RectTransform>();
        for (float h : {100.0f, 50.0f, 80.0f}) {
            children.push_back(&Box("Item", 200, h, &list.GetTransform()));
            children.back()->GetTransform().SetLocalPosition({7, 99, 3});
        }
    }
    std::vector<float> Ys() const {
        std::vector<float> ys;
        for (GameObject* child : children) ys.push_back(Y(*child));
        return ys;
    }

    VerticalAlignment* alignment;
    RectTransform* content;
    std::vector<GameObject*> children;
};

TEST_F(VerticalStack, StacksChildrenFromTheTopAndFitsTheContent) {
    // Read before any frame has run: adding the component is enough to move the list from (5, 5,
    // 5) to the origin.
    EXPECT_EQ(alignment->GetTransform().LocalPosition(), (Engine::Vector3{0, 0, 0}));
    engine.Frames(1);
    // Each child starts below the heights and gaps before it: 100 + 10 = 110, then 110 + 50 + 10 =
    // 170, with y growing upwards.
    EXPECT_EQ(Ys(), (std::vector<float>{0, -110, -170}));
    // The height is 100 + 50 + 80 plus two gaps of 10, so there is no gap after the last child.
    // The width stays as it was created.
    EXPECT_FLOAT_EQ(content->sizeDelta.y, 250);
    EXPECT_FLOAT_EQ(content->sizeDelta.x, 300);
    for (GameObject* child : children) {
        EXPECT_FLOAT_EQ(X(*child), 7) << "x stays";
        EXPECT_FLOAT_EQ(child->GetTransform().LocalPosition().z, 0);
        EXPECT_EQ(child->Parent(), &alignment->GetGameObject());
    }
}

TEST_F(VerticalStack, OnlyAChangeInTheNumberOfActiveChildrenLaysOutAgain) {
    engine.Frames(1);
    children[0]->GetComponent<RectTransform>()->sizeDelta.y = 20;
    engine.Frames(1);
    EXPECT_EQ(Ys(), (std::vector<float>{0, -110, -170})) << "a new height alone changes nothing";

    // The changed count triggers a layout, which now also picks up the earlier height of 20: the
    // last child lands at -(20 + 10) = -30 and the content is 20 + 10 + 80 = 110 high.
    children[1]->SetActive(false);
    engine.Frames(1);
    EXPECT_FLOAT_EQ(Y(*children[0]), 0);
    EXPECT_FLOAT_EQ(Y(*children[2]), -30);
    EXPECT_FLOAT_EQ(content->sizeDelta.y, 110);

    // The stored pointer to this child must not be used from here on, so only the last child is
    // read below. It is the only active one left, and its 80 becomes the whole height with no gap.
    engine.runtime.Destroy(*children[0]);
    engine.Frames(2);
    EXPECT_FLOAT_EQ(Y(*children[2]), 0);
    EXPECT_EQ(alignment->Childs().size(), 1u);
    EXPECT_FLOAT_EQ(content->sizeDelta.y, 80);
}

TEST_F(VerticalStack, OrderFunctionDecidesTheStackOrder) {
    alignment->SetOrderByFunc([](const std::vector<RectTransform*>& items) {
        return std::vector<RectTransform*>(items.rbegin(), items.rend());
    });
    engine.Frames(1);
    // Listed in creation order although stacked in reverse: the 80 high child is at 0, the 50 high
    // one at -(80 + 10) = -90 and the 100 high one at -(90 + 50 + 10) = -150.
    EXPECT_EQ(Ys(), (std::vector<float>{-150, -90, 0}));
    // The content is resized (its children re-attached in the collected order) before the order
    // function runs, so the order function moves the children but leaves their sibling order.
    const auto& siblings = alignment->GetGameObject().Children();
    ASSERT_EQ(siblings.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(siblings[i].get(), children[i]) << i;
    EXPECT_FLOAT_EQ(content->sizeDelta.y, 250);
}

TEST_F(VerticalStack, WithoutWrapperSizeTheContentKeepsItsHeight) {
    alignment->SetUpdateWrapperSize(false);
    engine.Frames(1);
    EXPECT_EQ(Ys(), (std::vector<float>{0, -110, -170}));
    // The 10 is the height the fixture created the list with.
    EXPECT_FLOAT_EQ(content->sizeDelta.y, 10);
}

TEST_F(Layout, ListFormatterLinesUpChildrenByTheirWorldSizes) {
    GameObject& row = Box("Row", 1, 40);
    GameObject& a = Box("A", 100, 30, &row.GetTransform());
    GameObject& b = Box("B", 30, 20, &row.GetTransform());
    b.GetTransform().SetLocalScale({2, 1, 1}); // 60 wide in the world
    b.SetActive(false);
    // A child without a rectangle has no size to line up, and it changes none of the positions or
    // sums expected below.
    engine.runtime.ActiveScene().CreateObject("NoRect", &row.GetTransform());
    a.GetTransform().SetLocalPosition({0, 4, 6});

    ListItemFormatter formatter(*row.GetComponent<RectTransform>());
    formatter.FormatFromLeft(20, 5);
    // Only x is written: the first child starts at the offset of 20 and keeps its 4 and 6. The
    // next starts at 20 + 100 + 5 = 125.
    EXPECT_EQ(a.GetTransform().LocalPosition(), (Engine::Vector3{20, 4, 6}));
    EXPECT_FLOAT_EQ(X(b), 125) << "inactive children count";
    // The row becomes as wide as its children together, 100 + 60 = 160, without the offset or the
    // gap, and keeps its height.
    EXPECT_EQ(row.GetComponent<RectTransform>()->sizeDelta, (Engine::Vector2{160, 40}));

    // With no arguments the children follow each other directly: the second starts at -30, and the
    // height becomes 30 + 20 = 50. The x positions and the width from the previous call remain.
    formatter.FormatFromTop();
    EXPECT_FLOAT_EQ(Y(a), 0);
    EXPECT_FLOAT_EQ(Y(b), -30);
    EXPECT_FLOAT_EQ(X(a), 20);
    EXPECT_EQ(row.GetComponent<RectTransform>()->sizeDelta, (Engine::Vector2{160, 50}));
}

TEST_F(Layout, RoundIndicatorSettlesOnTheValueKeepingTheArrowsOtherAngles) {
    GameObject& dial = Box("Dial", 100, 100);
    GameObject& arrow = Box("Arrow", 10, 50, &dial.GetTransform());
    arrow.GetTransform().SetLocalRotation(Engine::Quaternion::Euler(0, 30, 0));
    auto& text = dial.AddComponent<Engine::TextLabel>();
    auto& indicator = dial.AddComponent<RoundIndicator>(arrow.GetComponent<RectTransform>(), &text);
    engine.Frames(1);

    Engine::RoutineHandle running = indicator.SetValue(0.257f);
    EXPECT_TRUE(running.Running());
    // The limit of 120 frames, two seconds, makes a routine that never ends fail the next check
    // instead of hanging the test.
    for (int i = 0; i < 120 && running.Running(); ++i) engine.Frames(1);
    EXPECT_TRUE(running.Ended());
    // The percentage is cut, not rounded: 25.7 shows as 25.
    EXPECT_EQ(text.Text(), "25%");

    // The angle runs from 90 at value 0 to -90 at value 1, so 0.257 gives 90 - 180 * 0.257 = 43.74
    // about z, while the 30 about y is kept.
    const Engine::Quaternion expected = Engine::Quaternion::Euler(0, 30, 43.74f);
    // Rotating a vector compares what the rotations do. Comparing components could fail on equal
    // rotations, since a quaternion and its negation turn things the same way. The three different
    // coordinates make a turn about any axis show.
    const Engine::Vector3 probe{1, 0.5f, 0.25f};
    const Engine::Vector3 got = arrow.GetTransform().LocalRotation() * probe;
    const Engine::Vector3 want = expected * probe;
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);

    struct Case {
        float value;
        float angle;
        const char* text;
    };
    for (Case c : {Case{0, 90, "0%"}, Case{0.5f, 0, "50%"}, Case{1, -90, "100%"}, Case{0.999f, -89.82f, "99%"}}) {
        EXPECT_NEAR(RoundIndicator::AngleOf(c.value), c.angle, 1e-3) << c.value;
        EXPECT_EQ(RoundIndicator::TextOf(c.value), c.text) << c.value;
    }
}

TEST_F(Layout, RoundIndicatorSwingsToARandomPointForAThirdOfASecondBeforeSettling) {
    GameObject& dial = Box("Dial", 100, 100);
    auto& text = dial.AddComponent<Engine::TextLabel>();
    // The arrow may be null; the indicator then animates only its label.
    auto& indicator = dial.AddComponent<RoundIndicator>(nullptr, &text);
    engine.Frames(1);
    // A setting of 0 shows only the swing: its top is the random point, a different one each time.
    std::set<std::string> swingTops;
    for (int run = 0; run < 8; ++run) {
        Engine::RoutineHandle running = indicator.SetValue(0.0f);
        int top = 0;
        int frames = 0;
        for (; frames < 120 && running.Running(); ++frames) {
            engine.Frames(1);
            // The conversion stops at the percent sign, so the label can be read as a number
            // directly.
            top = std::max(top, std::stoi(text.Text()));
        }
        // 0.4 seconds at 60 frames a second are 24 frames, with two frames of leeway at either
        // side.
        EXPECT_NEAR(frames, 24, 2) << "0.3 s of swing and 0.1 s of settling at 60 frames a second";
        EXPECT_EQ(text.Text(), "0%");
        swingTops.insert(std::to_string(top));
    }
    // Tops are whole percentages and two runs may coincide, so two different values among the
    // eight are enough.
    EXPECT_GT(swingTops.size(), 1u);
}

TEST_F(Layout, RoundIndicatorDestroyedMidSwingStopsItsAnimation) {
    GameObject& dial = Box("Dial", 100, 100);
    auto& text = dial.AddComponent<Engine::TextLabel>();
    auto& indicator = dial.AddComponent<RoundIndicator>(nullptr, &text);
    engine.Frames(1);
    Engine::RoutineHandle running = indicator.SetValue(0.5f);
    engine.runtime.Destroy(dial);
    engine.Frames(2);
    // The label and the indicator are gone along with the dial, so only the routine's handle may
    // still be asked.
    EXPECT_TRUE(running.Ended());
}

TEST_F(Layout, ProgressBarFillsOnlyAgainstANonZeroMaximum) {
    GameObject& bar = Box("Bar", 100, 10);
    auto& image = bar.AddComponent<Engine::Image>();
    image.SetFillAmount(0.7f);
    auto& progress = bar.AddComponent<ProgressBar>(&image);

    // With a maximum of 0 there is no ratio to show: the value is stored, but the image keeps the
    // 0.7 it had.
    progress.SetMaxValue(0);
    progress.SetCurrentValue(5);
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.7f);
    EXPECT_EQ(progress.CurrentValue(), 5);

    progress.SetMaxValue(10);
    // Setting a maximum also resets the current value, so the 5 from before is lost.
    EXPECT_EQ(progress.CurrentValue(), 0);
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.7f) << "a new maximum does not redraw";
    progress.SetCurrentValue(2.5);
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.25f);

    EXPECT_THROW(progress.SetInfinity(), Assets::Common::Scripts::Exceptions::NotImplementedError);
}

struct Pulse : Layout {
    // An eighth of a second is exact in binary, so the frame times add up without rounding error.
    Pulse() : Layout(0.125f) {}
};

TEST_F(Pulse, SwingsBetweenItsBoundsGrowingFirst) {
    GameObject& element = Box("Badge", 10, 10);
    element.GetTransform().SetLocalScale({2, 2, 1});
    // A swing from 0.98 to 1.02 takes 0.5 seconds, which is four frames, so the scale moves by
    // 0.01 a frame.
    element.AddComponent<PulsingUiComponent>(0.98f, 1.02f, 0.5f);
    std::vector<float> xs;
    for (int i = 0; i < 9; ++i) {
        engine.Frames(1);
        // Dividing by the original scale of 2 leaves the pulse factor, which shows that the pulse
        // multiplies the element's own scale rather than replacing it.
        xs.push_back(element.GetTransform().LocalScale().x / 2);
    }
    const std::vector<float> expected{0.99f, 1.00f, 1.01f, 1.02f, 1.01f, 1.00f, 0.99f, 0.98f, 0.99f};
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-5) << "frame " << i;
    EXPECT_FLOAT_EQ(element.GetTransform().LocalScale().z, 0.99f);
}

TEST_F(Layout, PulseWithDefaultsReachesOneAtAHalfSwingAndTheTopAtAFullOne) {
    GameObject& element = Box("Badge", 10, 10);
    element.AddComponent<PulsingUiComponent>();
    // Five frames of 0.065 are 0.325 seconds and ten are 0.65, the length of one default swing
    // from the lowest scale to the highest.
    engine.platform.SetDeltaTime(0.065f);
    engine.Frames(5);
    EXPECT_NEAR(element.GetTransform().LocalScale().y, 1.00f, 1e-4);
    engine.Frames(5);
    EXPECT_NEAR(element.GetTransform().LocalScale().y, 1.02f, 1e-4);
}

} // namespace
