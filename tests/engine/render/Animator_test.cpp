#include "support/EngineHarness.h"

#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Engine;

std::shared_ptr<AnimatorController> ButtonController() {
    auto c = std::make_shared<AnimatorController>();
    c->states = {{"Hidden", 1, true, ""}, {"Opening", 0.5f, false, "PlayButtonStartAnimation"},
                 {"PlayButtonStartAnimation", 2, true, ""}, {"Hooray", 0.25f, false, "PlayButtonStartAnimation"}};
    c->transitions = {{"Hidden", "Opened", "Opening"}, {"", "Hooray", "Hooray"}};
    return c;
}

std::string State(const Animator& a) { return std::string(a.GetCurrentAnimatorStateInfo(0).name); }

TEST(Animator, TriggersAndDurationsDriveTheStates) {
    Animator animator(ButtonController());
    EXPECT_EQ(State(animator), "Hidden");
    animator.Advance(3);
    EXPECT_EQ(State(animator), "Hidden"); // loops
    animator.SetTrigger("Opened");
    animator.Advance(0.1f);
    EXPECT_EQ(State(animator), "Opening");
    EXPECT_FALSE(animator.IsTriggerSet("Opened"));
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-5f);
    animator.Advance(0.45f);
    EXPECT_EQ(State(animator), "PlayButtonStartAnimation");
    EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.025f, 1e-5f);
    // A trigger with no transition from the current state stays set.
    animator.SetTrigger("Opened");
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsTriggerSet("Opened"));
    EXPECT_THROW(animator.GetCurrentAnimatorStateInfo(1), std::out_of_range);
}

TEST(Animator, SpeedScalesTimeAndZeroFreezesIt) {
    TestSupport::EngineHarness harness(0.1f);
    auto& animator = harness.runtime.ActiveScene().CreateObject("Avatar").AddComponent<Animator>(ButtonController());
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

TEST(ParticleSystem, PlayStopEmissionAndSelfStopWithoutLoop) {
    ParticleSystem glow;
    EXPECT_FALSE(glow.IsEmitting());
    glow.Play();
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
    glow.Advance(0.3f);
    EXPECT_FALSE(glow.IsPlaying());
}

} // namespace
