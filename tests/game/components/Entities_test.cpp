/*
 * Steps pillar labels, avatars, a spinner and a reward burst through single frames and checks the
 * values they show in between. Most fixtures use frames of 0.05 seconds, which turns an effect of
 * a few tenths of a second into a countable number of frames. Objects are wired by hand and then
 * given a frame to become active, since message subscriptions and label set-up happen at that
 * point. The tests of copies check that references in a copy lead into the copy's own tree and not
 * back to the template.
 */
#include "support/AvatarTemplate.h"
#include "support/SceneFixture.h"

#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextMesh.h"
#include "game/components/PillarEntity.h"
#include "game/components/PlaneEntity.h"
#include "game/components/PlayerEntity.h"
#include "game/components/Rotate.h"
#include "game/components/RewardBurst.h"
#include "game/messages/AdCountIncreasedMessage.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Assets::Scripts::Components;
using Assets::Scripts::Models::Messages::AdCountIncreasedMessage;

class PillarEntityTest : public SceneTests::SceneFixture {
protected:
    PillarEntityTest() : SceneFixture(0.05f) {
        auto& object = Object("Pillar");
        pillar = &object.AddComponent<PillarEntity>();
        auto& labelObject = object.CreateChild("Label");
        // Position, text and the reference are all set before the first frame, because activation
        // records the label's position and clears its text.
        labelObject.GetTransform().SetPosition({1, 5, -1});
        label = &labelObject.AddComponent<Engine::TextMesh>();
        label->SetText("scene text");
        pillar->rankingText = label;
        h.Frames(1);
    }
    // Runs the label chain as a caller would and records the label frame by frame.
    struct Sample {
        bool active;
        std::string text;
        float alpha;
    };
    // Returns frames + 1 samples: index 0 is taken right after the frame that starts the chain,
    // and index i follows i frames later.
    std::vector<Sample> RunLabel(int rank, int frames) {
        std::vector<Sample> samples;
        // SetRankText only builds the chain, though it already changes the rank and may switch the
        // label off; Run starts the timed part.
        InFrame([&] { pillar->SetRankText(rank)->Run(); });
        samples.push_back({label->GetGameObject().ActiveSelf(), label->Text(), label->Alpha()});
        for (int i = 0; i < frames; ++i) {
            h.Frames(1);
            samples.push_back({label->GetGameObject().ActiveSelf(), label->Text(), label->Alpha()});
        }
        return samples;
    }

    PillarEntity* pillar = nullptr;
    Engine::TextMesh* label = nullptr;
};

TEST_F(PillarEntityTest, TheLabelStartsEmptyInvisibleAndOff) {
    EXPECT_EQ(label->Text(), "");
    EXPECT_EQ(label->Alpha(), 0.0f);
    EXPECT_FALSE(label->GetGameObject().ActiveSelf());
    EXPECT_EQ(pillar->Rank(), 0);
    EXPECT_EQ(pillar->RankingTextInitialPosition(), (Engine::Vector3{1, 5, -1}));
}

TEST_F(PillarEntityTest, AFirstLabelSkipsTheFadeOutAndALaterOneFadesOutFirst) {
    // Built while the label is empty: switched off at once, then on, back in place, text, fade in.
    label->GetGameObject().SetActive(true);
    // The label began at height 5 on a pillar at height 0, so with the pillar at -3 its place
    // becomes 5 - 3 = 2, which is the position checked below.
    pillar->GetTransform().SetPosition({0, -3, 0});    // the pillar has moved since: its label with it
    label->GetTransform().SetLocalPosition({4, 4, 4}); // and something moved the label: it goes back
    auto chain = pillar->SetRankText(7);
    EXPECT_EQ(pillar->Rank(), 7);
    EXPECT_FALSE(label->GetGameObject().ActiveSelf());
    // Dropped without being run. The text is therefore still empty when RunLabel builds the next
    // chain, and that one also skips the fade-out.
    chain.reset();

    auto first = RunLabel(7, 8);
    EXPECT_TRUE(first[0].active);
    EXPECT_EQ(label->GetTransform().Position(), (Engine::Vector3{1, 2, -1})) << "on its own pillar";
    EXPECT_EQ(first[1].text, "");
    EXPECT_EQ(first[2].text, "7");
    // Half the opacity after one frame and full after two: a fade takes 0.1 seconds at 0.05 per
    // frame.
    EXPECT_NEAR(first[3].alpha, 0.5f, 1e-5f);
    EXPECT_EQ(first[4].alpha, 1.0f);

    auto second = RunLabel(12, 8);
    EXPECT_EQ(pillar->Rank(), 12);
    // The old number stays while the label fades out in samples 2 and 3, and the new one is set
    // only once the label is invisible, so the digits do not change in view.
    EXPECT_EQ(second[1].text, "7");
    EXPECT_NEAR(second[2].alpha, 0.5f, 1e-5f);
    EXPECT_EQ(second[3].alpha, 0.0f);
    EXPECT_EQ(second[5].text, "12");
    EXPECT_EQ(second.back().alpha, 1.0f);
}

class PlayerEntityTest : public SceneTests::SceneFixture {
protected:
    PlayerEntityTest() : SceneFixture(0.05f) { avatarTemplate = SceneTests::MakeAvatarTemplate(); }
    // Instantiate is given a component together with the root of its tree and returns the matching
    // component in the new copy.
    PlayerEntity& Make() {
        const PlayerEntity& original = *avatarTemplate->GetComponent<PlayerEntity>();
        return h.runtime.Instantiate(original, *avatarTemplate);
    }
    std::unique_ptr<Engine::GameObject> avatarTemplate;
};

TEST_F(PlayerEntityTest, ACopyPointsIntoItsOwnTreeHasItsOwnIdAndStandsFrozen) {
    PlayerEntity& avatar = Make();
    const PlayerEntity& original = *avatarTemplate->GetComponent<PlayerEntity>();
    EXPECT_EQ(&avatar.modelTransform->GetGameObject(), avatar.GetGameObject().FindInChildren("Model"));
    EXPECT_EQ(avatar.modelAnimator->GetGameObject().GetName(), "Model");
    EXPECT_NE(avatar.modelAnimator, original.modelAnimator);
    EXPECT_EQ(&avatar.spawnParticleSystem->GetGameObject(), avatar.GetGameObject().FindInChildren("Sparkles"));
    EXPECT_NE(avatar.Id, original.Id);
    // No frame has run yet, so the copy is frozen as part of being instantiated, while the
    // template's animator keeps its normal speed.
    EXPECT_EQ(avatar.modelAnimator->Speed(), 0.0f);
    EXPECT_EQ(original.modelAnimator->Speed(), 1.0f);
}

TEST_F(PlayerEntityTest, SpawnGrowsTheModelFromATenthWhileTheEffectPlays) {
    PlayerEntity& avatar = Make();
    h.Frames(1);
    std::vector<float> scales;
    std::vector<bool> effect;
    std::vector<float> speed;
    InFrame([&] { avatar.Spawn(); });
    for (int i = 0; i < 14; ++i) {
        // Values are read before the frame advances, so index 0 describes the frame in which Spawn
        // was called.
        scales.push_back(avatar.modelTransform->LocalScale().x);
        effect.push_back(avatar.spawnParticleSystem->IsPlaying());
        speed.push_back(avatar.modelAnimator->Speed());
        h.Frames(1);
    }
    // Frame 0: scale 0.1; 1: effect on; 2..5: waiting 0.2 s; 6: speed 1; 7..10: growth; 11: effect off.
    EXPECT_NEAR(scales[0], 0.1f, 1e-6f);
    EXPECT_FALSE(effect[0]);
    EXPECT_TRUE(effect[1]);
    EXPECT_EQ(speed[5], 0.0f);
    EXPECT_EQ(speed[6], 1.0f);
    // The growth from 0.1 to 1 is spread over four frames, 0.2 seconds, so the first step gives
    // 0.1 + 0.9 / 4 = 0.325.
    EXPECT_NEAR(scales[7], 0.325f, 1e-5f);
    EXPECT_NEAR(scales[10], 1.0f, 1e-6f);
    EXPECT_TRUE(effect[10]);
    EXPECT_FALSE(effect[11]);
    EXPECT_EQ(avatar.modelTransform->LocalScale(), Engine::Vector3::One());
}

TEST_F(PlayerEntityTest, TheAvatarCheersOnlyForCountsRaisedAfterItFirstBecameActive) {
    PlayerEntity& avatar = Make();
    // Sent before the avatar's first frame, when it has not subscribed yet, so this count must
    // pass unnoticed.
    hub->Send(AdCountIncreasedMessage(2));
    EXPECT_FALSE(avatar.modelAnimator->IsTriggerSet("Hooray"));
    h.Frames(1);
    hub->Send(AdCountIncreasedMessage(4));
    EXPECT_TRUE(avatar.modelAnimator->IsTriggerSet("Hooray"));
}

TEST_F(PlayerEntityTest, EachTeleportEffectRestartsTheSparklesAndStopsThemAFiftiethOfASecondLater) {
    PlayerEntity& avatar = Make();
    h.Frames(1);
    InFrame([&] {
        avatar.PlayTelepartationBegin();
        avatar.PlayTelepartationEnd();
        EXPECT_TRUE(avatar.spawnParticleSystem->IsPlaying());
    });
    EXPECT_TRUE(avatar.spawnParticleSystem->IsPlaying());
    // A fiftieth of a second is 0.02, shorter than one 0.05 frame, so a single frame is enough for
    // both effects to stop the sparkles.
    h.Frames(1);
    EXPECT_FALSE(avatar.spawnParticleSystem->IsPlaying());
}

TEST(Entity, IdsAreFreshThirtyTwoDigitLowercaseHex) {
    std::set<std::string> seen;
    auto lowercaseHex = [](const std::string& id) {
        return id.size() == 32 && std::all_of(id.begin(), id.end(),
                                              [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    };
    for (int i = 0; i < 100; ++i) {
        PlaneEntity plane;
        // Copy construction must draw a new id instead of copying the member, or two entities
        // would share one.
        PlaneEntity copy(plane);
        EXPECT_TRUE(lowercaseHex(plane.Id)) << plane.Id;
        EXPECT_NE(copy.Id, plane.Id);
        seen.insert(plane.Id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST_F(PlayerEntityTest, RotateTurnsAboutTheLocalZAxisAtItsSpeed) {
    auto& spinner = Object("Spinner");
    spinner.GetTransform().SetLocalRotation(Engine::Quaternion::Euler(90, 0, 0));
    spinner.AddComponent<Rotate>().rotationSpeed = 90.0f;
    // 90 degrees a second times 0.05 seconds is 4.5 degrees a frame, and 20 frames make 90.
    h.Frames(20); // 20 turns of 4.5 degrees, the first in the frame it starts
    // Multiplying the turn on the right applies it about the object's own z axis; on the left it
    // would turn about the parent's.
    Engine::Quaternion expected = Engine::Quaternion::Euler(90, 0, 0) * Engine::Quaternion::AngleAxis(90, {0, 0, 1});
    // Compares a rotated vector rather than the quaternions, since q and -q stand for the same
    // rotation. The x axis is at right angles to the turning axis, so it shows the whole turn.
    Engine::Vector3 x = spinner.GetTransform().LocalRotation() * Engine::Vector3{1, 0, 0};
    Engine::Vector3 want = expected * Engine::Vector3{1, 0, 0};
    EXPECT_NEAR(x.x, want.x, 1e-4f);
    EXPECT_NEAR(x.y, want.y, 1e-4f);
    EXPECT_NEAR(x.z, want.z, 1e-4f);
}

} // namespace

namespace {

class RewardBurstTest : public SceneTests::SceneFixture {};

TEST_F(RewardBurstTest, EachRewardThrowsTheBurstAgainFromItsStart) {
    Engine::ParticleSystem* burst = nullptr;
    BuildScene([&](Engine::Scene& scene) {
        auto& holder = scene.CreateObject("Button");
        auto& sparks = holder.CreateChild("Burst");
        burst = &sparks.AddComponent<Engine::ParticleSystem>();
        // A burst that does not loop has a single run, so a playback time back at 0 after the
        // second message can be told apart from a loop starting over.
        burst->looping = false;
        burst->duration = 1;
        holder.AddComponent<Assets::Scripts::Components::RewardBurst>().burst = burst;
    });
    h.Frames(1); // subscribed when it first became active
    EXPECT_FALSE(burst->IsPlaying());
    hub->Send(AdCountIncreasedMessage(2));
    EXPECT_TRUE(burst->IsPlaying());
    h.Frames(4);
    // Makes sure the burst is well under way; otherwise the zero checked after the next message
    // would prove nothing.
    EXPECT_GT(burst->PlaybackTime(), 0.1f);
    hub->Send(AdCountIncreasedMessage(4));
    EXPECT_EQ(burst->PlaybackTime(), 0.0f);
}

TEST_F(RewardBurstTest, ACopyOfAButtonTemplateThrowsItsOwnBurst) {
    auto button = Engine::GameObject::CreateTemplate("Button");
    auto& sparks = button->CreateChild("Burst").AddComponent<Engine::ParticleSystem>();
    sparks.looping = false;
    button->AddComponent<Assets::Scripts::Components::RewardBurst>().burst = &sparks;

    auto& copy = h.runtime.Instantiate(*button);
    // The field was set to the template's particle system, so copying has to redirect it to the
    // matching child of the copy. Without that, the message would start the template's sparks.
    auto* copied = copy.GetComponent<Assets::Scripts::Components::RewardBurst>()->burst;
    EXPECT_EQ(copied, copy.FindInChildren("Burst")->GetComponent<Engine::ParticleSystem>());
    h.Frames(1);
    hub->Send(AdCountIncreasedMessage(2));
    EXPECT_TRUE(copied->IsPlaying());
    EXPECT_FALSE(sparks.IsPlaying());
}

} // namespace
