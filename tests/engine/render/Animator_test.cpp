/*
 * Drives animators, curves and particle systems with hand-picked time steps and compares the
 * results with values worked out from the keys. Two controllers supply the states: one has only
 * names and durations, the other also carries motion curves that write to the object's components.
 * Some tests call Advance directly for exact times, others run harness frames of 0.1 s so that the
 * component is updated as part of a scene. Triggers are set first and take effect in the next
 * advance or frame.
 */
#include "support/EngineHarness.h"

#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Engine;

std::shared_ptr<AnimatorController> ButtonController() {
    auto c = std::make_shared<AnimatorController>();
    // The fields are name, length in seconds, whether the state loops, and the state that follows
    // when it does not.
    c->states = {{"Hidden", 1, true, ""},
                 {"Opening", 0.5f, false, "PlayButtonStartAnimation"},
                 {"PlayButtonStartAnimation", 2, true, ""},
                 {"Hooray", 0.25f, false, "PlayButtonStartAnimation"}};
    // An empty source name matches whatever state is current, so Hooray can be entered from
    // anywhere, while Opened works only from Hidden.
    c->transitions = {{"Hidden", "Opened", "Opening"}, {"", "Hooray", "Hooray"}};
    return c;
}

// The name is copied into a string of its own, so the result does not depend on the animator's
// later state.
std::string State(const Animator& a) { return std::string(a.GetCurrentAnimatorStateInfo(0).name); }

TEST(Animator, TriggersAndDurationsDriveTheStates) {
    Animator animator(ButtonController());
    EXPECT_EQ(State(animator), "Hidden");
    animator.Advance(3);
    EXPECT_EQ(State(animator), "Hidden"); // loops
    animator.SetTrigger("Opened");
    // The trigger is used up by this advance, and the same 0.1 s already counts in the new state:
    // 0.1 of 0.5 s gives 0.2.
    animator.Advance(0.1f);
    EXPECT_EQ(State(animator), "Opening");
    EXPECT_FALSE(animator.IsTriggerSet("Opened"));
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-5f);
    // Opening reaches 0.55 s, 0.05 s past its length. The excess is carried into the next state,
    // which lasts 2 s, so its normalized time is 0.05 / 2 = 0.025.
    animator.Advance(0.45f);
    EXPECT_EQ(State(animator), "PlayButtonStartAnimation");
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.025f, 1e-5f);
    // A trigger with no transition from the current state stays set.
    animator.SetTrigger("Opened");
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsTriggerSet("Opened"));
    // Layer 0 is the only one, so any other index is refused.
    EXPECT_THROW(animator.GetCurrentAnimatorStateInfo(1), std::out_of_range);
}

TEST(Animator, SpeedScalesTimeAndZeroFreezesIt) {
    TestSupport::EngineHarness harness(0.1f);
    auto& animator = harness.runtime.ActiveScene().CreateObject("Avatar").AddComponent<Animator>(ButtonController());
    // Play enters the state directly, without a trigger or a transition.
    animator.Play("PlayButtonStartAnimation");
    animator.SetSpeed(0);
    animator.SetTrigger("Hooray");
    harness.Frames(5);
    EXPECT_EQ(State(animator), "Hooray"); // triggers still switch states
    EXPECT_FLOAT_EQ(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    animator.SetSpeed(2);
    harness.Frames(2); // 0.4 s of state time > 0.25 s
    EXPECT_EQ(State(animator), "PlayButtonStartAnimation");
    EXPECT_THROW(animator.Play("Missing"), std::invalid_argument);
}

TEST(AnimationCurve, EvaluatesHeldEndsStraightAndEasedSegmentsAndRefusesBadKeys) {
    const AnimationCurve eased = AnimationCurve::EaseInOut(1, 10, 3, 20);
    const AnimationCurve straight = AnimationCurve::Linear(0, 0, 2, 4);
    const AnimationCurve overshoot({{0, 0, 0, 0}, {0.28f, 1.12f, 0, 0}, {0.4f, 1, 0, 0}});
    struct Case {
        const AnimationCurve* curve;
        float time, value;
    };
    // The eased curve at 1.5 is a quarter of the way from 1 to 3: 3 * 0.25² - 2 * 0.25³ = 0.15625,
    // times the rise of 10, plus 10, gives 11.5625. Times outside the keys return the nearest end
    // value, as at 0 and 9. The overshoot curve has flat tangents, so 0.34, midway between its
    // last two keys, gives the mean of 1.12 and 1.
    for (Case c : {Case{&eased, 0, 10}, Case{&eased, 1, 10}, Case{&eased, 2, 15}, Case{&eased, 1.5f, 11.5625f},
                   Case{&eased, 3, 20}, Case{&eased, 9, 20}, Case{&straight, 0.5f, 1}, Case{&straight, 1.5f, 3},
                   Case{&overshoot, 0.28f, 1.12f}, Case{&overshoot, 0.34f, 1.06f}, Case{&overshoot, 1, 1}}) {
        EXPECT_NEAR(c.curve->Evaluate(c.time), c.value, 1e-4f) << "t = " << c.time;
    }
    EXPECT_FLOAT_EQ(AnimationCurve::Constant(7).Evaluate(-1), 7);
    EXPECT_THROW(AnimationCurve({}), std::invalid_argument);
    // Two keys at the same time are refused.
    EXPECT_THROW(AnimationCurve({{0, 1, 0, 0}, {0, 2, 0, 0}}), std::invalid_argument);
    // A property path the clip does not know is refused when the curve is added, not later when it
    // is sampled.
    EXPECT_THROW(AnimationClip().Curve("Transform.localPosition.w", AnimationCurve::Constant(0)),
                 std::invalid_argument);
}

// A bar that waits below its edge, faded out, and slides up and in when opened.
std::shared_ptr<AnimatorController> BarController() {
    auto c = std::make_shared<AnimatorController>();
    AnimatorState hidden{"Hidden", 1, true, ""}, opening{"Opening", 0.4f, false, "Shown"}, shown{"Shown", 1, true, ""};
    hidden.motion.Curve("RectTransform.anchoredPosition.y", AnimationCurve::Constant(-90))
        .Curve("CanvasGroup.alpha", AnimationCurve::Constant(0))
        .Curve("Transform.localScale.x", AnimationCurve::Constant(0.5f));
    // The curves span 0.4 s, the same as the state's length, so the motion arrives at its end
    // values just as Shown takes over.
    opening.motion.Curve("RectTransform.anchoredPosition.y", AnimationCurve::Linear(0, -90, 0.4f, 90))
        .Curve("CanvasGroup.alpha", AnimationCurve::Linear(0, 0, 0.4f, 1))
        .Curve("Graphic.alpha", AnimationCurve::Linear(0, 0.5f, 0.4f, 0.9f))
        .Curve("Transform.localScale.x", AnimationCurve::Linear(0, 0.5f, 0.4f, 1));
    // Shown leaves out Graphic.alpha and the scale, so that the test can see what happens to
    // properties the new state does not animate.
    shown.motion.Curve("RectTransform.anchoredPosition.y", AnimationCurve::Constant(90))
        .Curve("CanvasGroup.alpha", AnimationCurve::Constant(1));
    c->states = {hidden, opening, shown};
    c->transitions = {{"Hidden", "Opened", "Opening"}};
    return c;
}

TEST(Animator, SamplesTheCurrentStatesMotionOnItsObjectEveryFrame) {
    TestSupport::EngineHarness harness(0.1f);
    GameObject& parent = harness.runtime.ActiveScene().CreateObject("Canvas");
    parent.AddComponent<RectTransform>().sizeDelta = {1080, 1920};
    GameObject& bar = parent.CreateChild("Bar");
    auto& rect = bar.AddComponent<RectTransform>();
    // Both anchors lie at the middle of the parent's bottom edge, so the animated y is measured
    // from there.
    rect.anchorMin = rect.anchorMax = {0.5f, 0};
    auto& image = bar.AddComponent<Image>();
    auto& group = bar.AddComponent<CanvasGroup>();
    auto& animator = bar.AddComponent<Animator>(BarController());
    // A negative frame count stands for setting the trigger and then running two frames.
    struct Step {
        int frames;
        float y, groupAlpha, imageAlpha, scaleX;
    };
    // The frame that takes the trigger enters Opening and samples it 0.1 s in.
    harness.Frames(2);
    // Two frames after the trigger, Opening is at 0.2 of its 0.4 s, so each value is midway: y
    // between -90 and 90 is 0, and image alpha between 0.5 and 0.9 is 0.7. Before that, image
    // alpha is still 1 because Hidden has no curve for it.
    for (Step s :
         {Step{0, -90, 0, 1, 0.5f}, Step{-1, 0, 0.5f, 0.7f, 0.75f}, Step{2, 90, 1, 0.9f, 1}, Step{5, 90, 1, 0.9f, 1}}) {
        if (s.frames < 0) {
            animator.SetTrigger("Opened");
            harness.Frames(2);
        } else {
            harness.Frames(s.frames);
        }
        SCOPED_TRACE(std::string(animator.GetCurrentAnimatorStateInfo(0).name));
        EXPECT_NEAR(rect.AnchoredPosition().y, s.y, 1e-3f);
        EXPECT_NEAR(group.alpha, s.groupAlpha, 1e-4f);
        EXPECT_NEAR(image.Alpha(), s.imageAlpha, 1e-4f); // Opening's end values stay where Shown is silent
        EXPECT_NEAR(bar.GetTransform().LocalScale().x, s.scaleX, 1e-4f);
    }
}

TEST(Animator, AMotionOnAPartTheObjectLacksWarnsOnceAndTheRestStillMoves) {
    // The capture exists before the first frame runs, since the warning may come as early as that.
    TestSupport::LogCapture logs;
    TestSupport::EngineHarness harness(0.1f);
    GameObject& plain = harness.runtime.ActiveScene().CreateObject("Plain"); // no rectangle, graphic or group
    plain.AddComponent<Animator>(BarController());
    harness.Frames(5);
    auto warnings = logs.Texts(LogLevel::Warning);
    // Hidden animates two things this object lacks, over five frames, yet one warning is logged,
    // and it names the first of them.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Animator on 'Plain': state 'Hidden' animates RectTransform.anchoredPosition.y, which the "
                           "object does not have");
    // The scale curve comes after the two that have no target, so this shows that they do not stop
    // the rest.
    EXPECT_FLOAT_EQ(plain.GetTransform().LocalScale().x, 0.5f);
}

TEST(ParticleSystem, PlayStopEmissionAndSelfStopWithoutLoop) {
    ParticleSystem glow;
    EXPECT_FALSE(glow.IsEmitting());
    glow.Play();
    // Turning emission off does not end playback; the system emits only while it is playing and
    // emission is on.
    glow.SetEmissionEnabled(false);
    EXPECT_TRUE(glow.IsPlaying());
    EXPECT_FALSE(glow.IsEmitting());
    glow.SetEmissionEnabled(true);
    EXPECT_TRUE(glow.IsEmitting());
    glow.Stop();
    EXPECT_FALSE(glow.IsPlaying());

    glow.looping = false;
    glow.duration = 0.5f;
    glow.Play();
    glow.Advance(0.3f);
    EXPECT_TRUE(glow.IsPlaying());
    // The total of 0.6 s is past the duration of 0.5 s, and without looping the system stops by
    // itself.
    glow.Advance(0.3f);
    EXPECT_FALSE(glow.IsPlaying());
}

TEST(ParticleSystem, AStopEndsTheEmissionAndWhatIsOutLivesItsLifetime) {
    ParticleSystem flash;
    flash.lifetime = 0.5f;
    EXPECT_FALSE(flash.IsAlive());
    flash.Play();
    flash.Advance(0.02f);
    flash.Stop();
    EXPECT_FALSE(flash.IsEmitting());
    // Stop records the playback time at which emission ended; the lifetime of the last particles
    // is counted from there.
    EXPECT_FLOAT_EQ(flash.EmissionEnd(), 0.02f);
    flash.Advance(0.4f);
    EXPECT_TRUE(flash.IsAlive()) << "born by 0.02 s, they live to 0.52 s";
    // Playback time keeps running after Stop, because the particles already out still age.
    EXPECT_FLOAT_EQ(flash.PlaybackTime(), 0.42f);
    // At 0.62 s the last possible particle, due to end at 0.52 s, is gone.
    flash.Advance(0.2f);
    EXPECT_FALSE(flash.IsAlive());

    // Stopped with emission off, nothing was out; a new Play forgets the last run's fading.
    flash.Play();
    flash.SetEmissionEnabled(false);
    flash.Stop();
    EXPECT_FALSE(flash.IsAlive());
}

} // namespace
