/*
 * Presses buttons through scripted touches and checks the action they run and the visible effect
 * that follows. For the animated button a probe samples the scale late in each frame, while the
 * action itself notes the scale it sees, so the order of action and animation can be read from the
 * two lists. The simple button must leave its scale alone, and the colour button must tint its
 * image and then restore it.
 */
#include "support/UiScene.h"

#include "common/input/ChangeColorButton.h"
#include "common/input/InputSystem.h"
#include "common/exceptions/NotImplementedError.h"
#include "common/input/PressButton.h"
#include "common/input/SimpleButton.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Assets::Common::Scripts;
using Engine::TouchPhase;
using Engine::Vector2;

class PressButtonTest : public ::testing::Test {
protected:
    // The order matters: the scale is set first, one frame lets the button start and register for
    // touches, and only then is it initialized. The samples from that setup frame are dropped, so
    // scales[0] belongs to the first frame a test runs.
    PressButtonTest() {
        Engine::GameObject& o = scene.Element("Options", 500, 500, 100, 100);
        // A rest scale other than 1 shows that the shrink is relative: 90 percent of 2 is 1.8,
        // while a fixed target of 0.9 would fail.
        o.GetTransform().SetLocalScale({2, 2, 2});
        button = &o.AddComponent<Components::PressButton>();
        // Scale after the frame's routine pass.
        probe = &o.AddComponent<TestSupport::Probe>();
        probe->onLateUpdate = [this] { scales.push_back(button->GetTransform().LocalScale().x); };
        scene.Frames(1);
        button->Initialize([this](Vector2 p) {
            presses.push_back(p);
            scaleAtAction.push_back(button->GetTransform().LocalScale().x);
        });
        scales.clear();
    }

    TestSupport::UiScene scene; // 40 frames per second: 0.1 s is four frames
    Components::PressButton* button = nullptr;
    TestSupport::Probe* probe = nullptr;
    std::vector<Vector2> presses;
    std::vector<float> scaleAtAction;
    std::vector<float> scales;
};

TEST_F(PressButtonTest, ActionFirstThenShrinkToNinetyPercentSnapBackAndHold) {
    scene.Next().Touch(0, {510, 490}, TouchPhase::Began);
    // 14 frames at 40 per second are 0.35 s, enough for the shrink and the hold of about 0.1 s
    // each.
    scene.Frames(14);
    ASSERT_EQ(presses, std::vector<Vector2>{(Vector2{510, 490})});
    EXPECT_EQ(scaleAtAction, std::vector<float>{2.0f}); // the action runs before any animation
    // Falling to 1.8 over about 0.1 s, then 2 at once: no value between the low point and rest.
    std::size_t low = 0;
    while (low + 1 < scales.size() && scales[low + 1] < scales[low]) ++low;
    EXPECT_NEAR(scales[low], 1.8f, 1e-5f);
    // Indexes start at 0, so a shrink of four frames ends at index 3. Index 4 is accepted for a
    // shrink that needs one frame more.
    EXPECT_GE(low, 3u);
    EXPECT_LE(low, 4u);
    std::size_t firstRest = low;
    while (firstRest < scales.size() && scales[firstRest] < 2.0f) ++firstRest;
    // The low point may last more than one sample, but nothing between 1.8 and 2 may appear, which
    // rules out an eased return.
    for (std::size_t i = low; i < firstRest; ++i) EXPECT_NEAR(scales[i], 1.8f, 1e-5f);
    ASSERT_LT(firstRest, scales.size());
    for (std::size_t i = firstRest; i < scales.size(); ++i) EXPECT_EQ(scales[i], 2.0f);
    // Held at rest for about 0.1 s, then the chain clears itself.
    EXPECT_FALSE(button->IsAnimating());
    EXPECT_EQ(button->GetTransform().LocalScale(), (Engine::Vector3{2, 2, 2}));
}

TEST_F(PressButtonTest, PressingAgainMidAnimationRestartsFromRest) {
    scene.Next().Touch(0, {500, 500}, TouchPhase::Began);
    // The second press falls in the third frame, so scales[2] is the first step of the new run. It
    // equals scales[0] only if that run starts from 2 and not from the shrunken scale.
    scene.After(2).Touch(1, {500, 500}, TouchPhase::Began);
    scene.Frames(3);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_LT(scaleAtAction[1], 2.0f); // the second action sees the shrunken button
    EXPECT_GT(scales[2], scales[1]);   // then the animation starts over near rest
    EXPECT_NEAR(scales[2], scales[0], 1e-5f);
    EXPECT_TRUE(button->IsAnimating());
}

TEST_F(PressButtonTest, DestroyedMidAnimationStopsAndUnregisters) {
    scene.Next().Touch(0, {500, 500}, TouchPhase::Began);
    // Two frames are 0.05 s, so the button is destroyed while it is still shrinking.
    scene.Frames(2);
    ASSERT_TRUE(button->IsAnimating());
    scene.harness.runtime.Destroy(button->GetGameObject());
    scene.Frames(6); // the chain would write the destroyed object's scale here
    EXPECT_TRUE(scene.input->OnBeginTouchSubscribers.empty());
}

TEST_F(PressButtonTest, InitializeAgainReplacesTheActionAndTheRestScale) {
    // Initialize takes the current scale as the rest scale, so the change has to come before it.
    // The animation then returns to 1 instead of 2.
    button->GetTransform().SetLocalScale({1, 1, 1});
    int second = 0;
    button->Initialize([&](Vector2) { ++second; });
    scene.Next().Touch(0, {500, 500}, TouchPhase::Began);
    scene.Frames(14);
    EXPECT_TRUE(presses.empty());
    EXPECT_EQ(second, 1);
    EXPECT_EQ(button->GetTransform().LocalScale(), (Engine::Vector3{1, 1, 1}));
}

TEST(SimpleButton, RunsItsActionWithoutAnimation) {
    TestSupport::UiScene scene;
    Engine::GameObject& o = scene.Element("Background", 500, 500, 1000, 2000);
    auto& button = o.AddComponent<Components::SimpleButton>();
    std::vector<Vector2> hits;
    button.Initialize([&](Vector2 p) { hits.push_back(p); });
    scene.Next().Touch(0, {20, 30}, TouchPhase::Began);
    // Checked after several frames, so a delayed animation would also have had time to show.
    scene.Frames(6);
    EXPECT_EQ(hits, std::vector<Vector2>{(Vector2{20, 30})});
    EXPECT_EQ(o.GetTransform().LocalScale(), (Engine::Vector3{1, 1, 1}));
}

class RedFlash : public Components::ChangeColorButton {
public:
    Engine::Color PressedColor() const override { return Engine::Color::Red(); }
};

TEST(ChangeColorButton, TintsForAMomentAndThrowsWithoutAnAction) {
    TestSupport::UiScene scene;
    Engine::GameObject& o = scene.Element("Flash", 500, 500, 100, 100);
    // The starting colour differs from the pressed one, so both the tint and the return to blue
    // can be seen.
    o.GetComponent<Engine::Image>()->SetColor(Engine::Color::Blue());
    auto& button = o.AddComponent<RedFlash>();
    scene.Frames(1);
    // The button has started but has no action yet, so a press raises an error instead of being
    // ignored.
    EXPECT_THROW(button.TouchBeganCallback({}), Exceptions::NotImplementedError);
    int pressed = 0;
    button.Initialize([&](Vector2) { ++pressed; });
    scene.Next().Touch(0, {500, 500}, TouchPhase::Began);
    scene.Frames(1);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(o.GetComponent<Engine::Image>()->GetColor(), Engine::Color::Red());
    // 12 frames are 0.3 s, which leaves room beyond the wait for the colour to be put back.
    scene.Frames(12); // 0.2 s wait and the last action
    EXPECT_EQ(o.GetComponent<Engine::Image>()->GetColor(), Engine::Color::Blue());
}

} // namespace
