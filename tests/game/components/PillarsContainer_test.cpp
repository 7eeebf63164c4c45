/*
 * Plays a row of pillars through the loading wave, the placement animation and changes of place,
 * and checks heights, labels, colours and the pillar the avatar stands on. Build creates the
 * scene, registers the shared instances and runs one frame so that the row is subscribed; SetPlace
 * then stores a rank in the game state, and Send delivers a message from within a frame. A probe
 * for the message that opens the interface marks the end of the placement. Derived fixtures watch
 * the row frame by frame, because many of the rules concern the order of steps and not just the
 * final state.
 */
#include "support/AvatarTemplate.h"
#include "support/SceneFixture.h"

#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextMesh.h"
#include "game/components/PillarEntity.h"
#include "game/components/PillarLook.h"
#include "game/components/PillarsContainer.h"
#include "game/components/PlayerEntity.h"
#include "game/components/SettingsManagerComponent.h"
#include "game/contexts/ResourceContext.h"
#include "game/messages/PlaceChangedMessage.h"
#include "game/messages/PlayLoadingAnimationMessage.h"
#include "game/messages/PlayPillarsStartAnimationMessage.h"
#include "game/messages/PlayStartUiAnimationMessage.h"
#include "game/models/GameState.h"

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Assets::Scripts::Components;
using Assets::Common::Scripts::Messaging::IHubMessage;
using Assets::Common::Scripts::Messaging::IMessagingSubscriber;
using Assets::Common::Scripts::Systems::DiContainer;
using Assets::Scripts::Contexts::ResourceContext;
using Assets::Scripts::Models::States::GameState;
namespace Messages = Assets::Scripts::Models::Messages;

// Notes when the interface is told to open, and whether the avatar stood by then.
class UiOpened : public IMessagingSubscriber {
public:
    // Keeps a reference to the fixture's pointer and not its value, because the probe is
    // constructed while that pointer is still null and Build fills it in later.
    explicit UiOpened(const PillarsContainer*& container) : container(container) {}
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const IHubMessage&) override {
        ++count;
        // Dereferences the container unchecked, so the message must not arrive before Build has
        // set the pointer. The value is overwritten by each message, which is why tests check the
        // count as well.
        avatarPresent = container->Player() != nullptr;
    }
    int count = 0;
    bool avatarPresent = false;

private:
    const PillarsContainer*& container;
    std::vector<std::string> names{"PlayStartUiAnimationMessage"};
};

class PillarsContainerTest : public SceneTests::SceneFixture {
protected:
    PillarsContainerTest() : SceneFixture(0.05f), ui(constContainer) {
        avatarTemplate = SceneTests::MakeAvatarTemplate();
        gameState = std::make_shared<GameState>();
    }
    // The hub belongs to the base fixture and the probe to this one, so the probe has to leave the
    // hub before it is destroyed.
    ~PillarsContainerTest() override { hub->UnSubscribe(ui); }

    // A row of `count` pillars two units apart; pillar 0 stands at `firstHeight`.
    void Build(
        int count = 7, std::function<float(int)> height = [](int) { return 10.0f; }) {
        // One material is shared by the whole row, which lets a test show that the colour wave
        // changes what a pillar displays and not the material itself.
        material = std::make_shared<Engine::Material>("Pillar");
        BuildScene([this, count, height](Engine::Scene& scene) {
            settings = &scene.CreateObject("Settings").AddComponent<SettingsManagerComponent>();
            settings->PillarsGradient = Engine::Gradient({{Engine::Color::Red(), 0.0f}, {Engine::Color::Blue(), 1.0f}});
            context = &scene.CreateObject("Resources").AddComponent<ResourceContext>();
            auto& row = scene.CreateObject("Pillars");
            container = &row.AddComponent<PillarsContainer>();
            for (int i = 0; i < count; ++i) {
                auto& object = row.CreateChild("Pillar" + std::to_string(i));
                object.GetTransform().SetPosition({2.0f * static_cast<float>(i), height(i), 0.0f});
                object.AddComponent<Engine::MeshRenderer>(Engine::MeshKind::Cylinder,
                                                          std::vector<std::shared_ptr<Engine::Material>>{material});
                auto& pillar = object.AddComponent<PillarEntity>();
                auto& label = object.CreateChild("Label");
                label.GetTransform().SetLocalPosition({0.0f, 1.5f, -1.0f});
                pillar.rankingText = &label.AddComponent<Engine::TextMesh>();
                pillar.rankingText->SetText("?");
                auto& spawn = object.CreateChild("Spawn");
                spawn.GetTransform().SetLocalPosition({0.0f, 0.5f, 0.0f});
                pillar.PlayerSpawnPosition = &spawn.GetTransform();
                // The order of insertion is the pillar index used throughout: pillar 0 is at x = 0
                // and the next ones follow two units apart.
                container->pillars.push_back(&pillar);
            }
            context->RoomSubContext.PillarsContainer = container;
            // Points into the template owned by the fixture, so the template has to exist before
            // Build and stay alive while avatars may be spawned.
            context->RoomSubContext.PlayerPf = avatarTemplate->GetComponent<PlayerEntity>();
        });
        // Must come before the probe subscribes, since the probe reads the container through this
        // pointer.
        constContainer = container;
        DiContainer::RegisterInstance(*settings);
        DiContainer::RegisterInstance(*context);
        DiContainer::RegisterInstance(gameState);
        hub->Subscribe(ui);
        h.Frames(1); // first activation: subscriptions and label set-up
    }

    // Only stores the record and sends nothing. Tests that leave it out run without a score
    // record, which is a case of its own.
    void SetPlace(int rank) {
        Sdk::GameServices::Score score;
        score.Rank = rank;
        gameState->RoomState.PlayerScore = score;
    }
    void Send(const IHubMessage& message) {
        InFrame([&] { hub->Send(message); });
    }
    // Plays the placement animation to its end.
    void Place(int rank) {
        SetPlace(rank);
        Send(Messages::PlayPillarsStartAnimationMessage());
        // The count is not reset, so this waits properly only for the first placement of a
        // fixture. A failed ASSERT leaves this helper alone; the calling test carries on.
        ASSERT_TRUE(RunUntil([&] { return ui.count > 0; }, 400));
        // Twenty frames of 0.05 seconds make one second, enough for the avatar to reach full size.
        h.Frames(20); // the avatar's growth
    }
    // Labels as shown, pillar 0 first.
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        // A label that is switched off becomes "-", so a hidden label cannot be mistaken for one
        // that is active but has empty text.
        for (auto* p : container->pillars)
            out.push_back(p->rankingText->GetGameObject().ActiveSelf() ? p->rankingText->Text() : "-");
        return out;
    }
    // Range(2, 7) gives "2" to "8", the labels expected on seven pillars when the first shows
    // place 2.
    static std::vector<std::string> Range(int first, int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(std::to_string(first + i));
        return out;
    }
    float Height(std::size_t i) const { return container->pillars[i]->GetTransform().Position().y; }
    std::vector<std::string> Lines(Engine::LogLevel level) const { return logs.Texts(level); }

    std::unique_ptr<Engine::GameObject> avatarTemplate;
    std::shared_ptr<GameState> gameState;
    std::shared_ptr<Engine::Material> material;
    SettingsManagerComponent* settings = nullptr;
    ResourceContext* context = nullptr;
    PillarsContainer* container = nullptr;
    // The probe takes a reference to a pointer to const, which `container` cannot bind to, hence
    // this second pointer. It is declared before `ui` so that it is initialised first and
    // destroyed after it.
    const PillarsContainer* constContainer = nullptr;
    UiOpened ui;
};

struct PlacementCase {
    int rank;
    int firstLabel;
    std::size_t avatarPillar;
};

class PlacementTest : public PillarsContainerTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, RisesToAStaircaseLabelsThePlacesAndSpawnsTheAvatarBeforeTheInterfaceOpens) {
    const PlacementCase c = GetParam();
    Build();
    Place(c.rank);
    // Targets fall in equal steps from the first height: 10 for pillar 0, about 8.57 for pillar 1
    // and about 1.43 for pillar 6.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(Height(i), 10.0f * static_cast<float>(7 - i) / 7.0f, 1e-4f);
    EXPECT_EQ(Labels(), Range(c.firstLabel, 7));
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(container->pillars[i]->Rank(), c.firstLabel + static_cast<int>(i));
    EXPECT_EQ(ui.count, 1);
    EXPECT_TRUE(ui.avatarPresent);
    PlayerEntity* avatar = container->Player();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(container->PlayerPillarIndex(), c.avatarPillar);
    // The avatar hangs from the pillar's spawn point, so it moves along with the pillar.
    EXPECT_EQ(avatar->GetTransform().Parent(), container->pillars[c.avatarPillar]->PlayerSpawnPosition);
    EXPECT_EQ(avatar->modelTransform->LocalScale(), Engine::Vector3::One());
    EXPECT_EQ(avatar->modelAnimator->Speed(), 1.0f);
    EXPECT_TRUE(Lines(Engine::LogLevel::Exception).empty());
}

// Up to place 4 the row starts at 1 and the avatar stands on pillar rank - 1. From place 5 it
// stays on pillar 3 and the row starts at rank - 3, so 5 starts at 2 and 10 starts at 7. Ranks 4
// and 5 test both sides of that switch.
INSTANTIATE_TEST_SUITE_P(Places, PlacementTest,
                         ::testing::Values(PlacementCase{1, 1, 0}, PlacementCase{4, 1, 3}, PlacementCase{5, 2, 3},
                                           PlacementCase{10, 7, 3}));

TEST_F(PillarsContainerTest, TheLastPillarRisesFirstAndARiseLastsItsShareOfTheHeightButAtLeastAFifthOfASecond) {
    // Heights 10 (pillar 0) down to a row where pillar 3 is already in place.
    h.platform.SetDeltaTime(0.01f);
    // With frames of 0.01 seconds a movement of 0.4 seconds is 40 frames, fine enough to tell
    // durations apart by counting.
    Build(4, [](int i) { return std::vector<float>{10.0f, 9.5f, 10.0f, 2.5f}[static_cast<std::size_t>(i)]; });
    // Targets 10, 7.5, 5, 2.5: pillar 3 stays, pillar 2 moves 5 (0.4 s), pillar 1 moves 2 (0.2 s), pillar 0 stays.
    std::vector<float> last{Height(0), Height(1), Height(2), Height(3)};
    // -1 means "not seen yet", so later frames do not overwrite the first one recorded.
    std::vector<int> moving(4, 0), firstMove(4, -1), firstLabel(4, -1);
    SetPlace(1);
    Send(Messages::PlayPillarsStartAnimationMessage());
    // Ends when the interface opens, with 200 frames as a limit so that a stalled chain fails the
    // test instead of hanging it.
    for (int frame = 0; frame < 200 && ui.count == 0; ++frame) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (Height(i) != last[i]) {
                ++moving[i];
                if (firstMove[i] < 0) firstMove[i] = frame;
            }
            last[i] = Height(i);
            if (firstLabel[i] < 0 && Labels()[i] != "-") firstLabel[i] = frame;
        }
        h.Frames(1);
    }
    EXPECT_EQ(ui.count, 1);
    EXPECT_EQ(moving[0], 0);
    EXPECT_EQ(moving[3], 0);
    EXPECT_NEAR(moving[2], 40, 1);
    // At pillar 2's rate of 5 units in 0.4 seconds, 2 units would take 0.16 seconds; the lower
    // limit raises that to 0.2, which is 20 frames. The tolerance of one allows for rounding in
    // the added frame times.
    EXPECT_NEAR(moving[1], 20, 1);
    EXPECT_LT(firstMove[2], firstMove[1]);
    // Each pillar's label comes right after its own rise, before the next pillar rises.
    EXPECT_LT(firstLabel[3], firstMove[2]);
    EXPECT_LT(firstMove[2], firstLabel[2]);
    EXPECT_LT(firstLabel[2], firstMove[1]);
    EXPECT_LT(firstMove[1], firstLabel[1]);
    // Pillar 0 does not move, yet its label still waits for its turn after pillar 1's.
    EXPECT_LT(firstLabel[1], firstLabel[0]);
    EXPECT_EQ(Labels(), Range(1, 4));
}

TEST_F(PillarsContainerTest, TheWaveBobsAndColoursEveryPillarAndThePhaseSnapsBackToZero) {
    Build();
    // 0.1 a second times 0.05 seconds moves the phase by 0.005 a frame.
    settings->PillarsGradientSpeed = 0.1f;
    Send(Messages::PlayLoadingAnimationMessage());
    EXPECT_TRUE(container->LoadingAnimationPlaying());
    auto colourOf = [&](std::size_t i) {
        return container->pillars[i]->GetGameObject().GetComponent<Engine::MeshRenderer>()->EffectiveColor(
            0, "_BaseColor");
    };

    h.Frames(3);
    const float phase = container->CurrentGradientValue();
    // Four steps and not three: the frame in which the message was sent already advances the
    // phase.
    EXPECT_NEAR(phase, 4 * 0.005f, 1e-6f);
    const double t = Engine::Time::GameTime();
    for (std::size_t i = 0; i < 7; ++i) {
        // Each pillar trails the one before it by 0.05 of the gradient, and a negative position
        // wraps round. With a phase of 0.02, pillar 6 lands at 0.02 - 0.3 = -0.28 and reads the
        // gradient at 0.72.
        float g = phase - 0.05f * static_cast<float>(i);
        if (g < 0) g += 1;
        EXPECT_EQ(colourOf(i), settings->PillarsGradient.Evaluate(g)) << i;
        // Pillars swing by 1 around a centre half a unit below their starting height, here 9.5,
        // and neighbours are 0.3 radians apart.
        EXPECT_NEAR(Height(i), std::sin(t + 0.3 * static_cast<double>(i)) * 1.0 + (10.0 - 0.5), 1e-4) << i;
    }
    EXPECT_EQ(material->GetColor("_BaseColor"), Engine::Color::White()); // the shared material is untouched

    // 0.005 per frame: the phase passes 1 after 200 frames and starts again from 0.
    float before = container->CurrentGradientValue();
    bool snapped = false;
    for (int i = 0; i < 220 && !snapped; ++i) {
        h.Frames(1);
        snapped = container->CurrentGradientValue() < before;
        // Keeps the last phase before the jump, so the check against 0.99 shows that the wave ran
        // its full length before starting again.
        if (!snapped) before = container->CurrentGradientValue();
    }
    EXPECT_TRUE(snapped);
    EXPECT_GT(before, 0.99f);
    // The phase restarts at exactly 0; the amount by which it passed 1 is not carried over.
    EXPECT_EQ(container->CurrentGradientValue(), 0.0f);
}

TEST_F(PillarsContainerTest, RisenPillarsLeaveTheWaveWhileAPillarAlreadyInPlaceKeepsBobbing) {
    Build(4, [](int i) { return std::vector<float>{10.0f, 10.0f, 10.0f, 10.0f}[static_cast<std::size_t>(i)]; });
    Send(Messages::PlayLoadingAnimationMessage());
    // Pillar 0's staircase height is the container's first height, 10; the wave has moved it by then,
    // so put it back exactly as the placement is built.
    InFrame([&] {
        container->pillars[0]->GetTransform().SetPosition({0.0f, 10.0f, 0.0f});
        SetPlace(2);
        hub->Send(Messages::PlayPillarsStartAnimationMessage());
    });
    ASSERT_TRUE(RunUntil([&] { return ui.count > 0; }, 400));
    // With four pillars the targets are 10, 7.5, 5 and 2.5. Pillar 1 has been moved to 7.5 and
    // must now hold still, whereas pillar 0 was already at 10, had no movement to make and so was
    // not taken out of the wave.
    float staircase = Height(1);
    float bobbing = Height(0);
    auto colourOf = [&](std::size_t i) {
        return container->pillars[i]->GetGameObject().GetComponent<Engine::MeshRenderer>()->EffectiveColor(
            0, "_BaseColor");
    };
    // Height and colour are separate parts of the wave: leaving the first must not stop the
    // second.
    const Engine::Color risenColour = colourOf(1);
    h.Frames(5);
    EXPECT_EQ(Height(1), staircase);
    EXPECT_NE(Height(0), bobbing);
    EXPECT_NE(colourOf(1), risenColour) << "a risen pillar still takes the colour wave";
    EXPECT_EQ(Labels(), Range(1, 4));
}

class PlaceChangeTest : public PillarsContainerTest {
protected:
    // The place changes from `from` to `to`: the game manager stores the new record, then sends.
    void Change(int from, int to) {
        SetPlace(to);
        Send(Messages::PlaceChangedMessage(from, to));
        // Cleared on each call because one test changes the place twice, and results of the first
        // change must not leak into the second.
        fadeOutFrame.assign(container->pillars.size(), -1);
        shownTwice.clear();
        // A hundred frames are five seconds, long enough for the labels to turn one after another
        // and for a teleport to finish.
        for (int frame = 0; frame < 100; ++frame) {
            h.Frames(1);
            std::set<std::string> shown;
            for (std::size_t i = 0; i < container->pillars.size(); ++i) {
                const Engine::TextMesh& label = *container->pillars[i]->rankingText;
                // Reads "less than opaque" as the start of the fade, which holds only if the
                // labels were fully visible before the change; callers that use the result run
                // Place first.
                if (fadeOutFrame[i] < 0 && label.GetColor().a < 1.0f) fadeOutFrame[i] = frame;
                // Inserting into the set fails when another visible label already shows the same
                // text. A label that is partly faded counts as visible too.
                if (label.GetGameObject().ActiveInHierarchy() && label.GetColor().a > 0 &&
                    !shown.insert(label.Text()).second)
                    shownTwice.push_back(label.Text() + " at frame " + std::to_string(frame));
            }
        }
    }
    // The frame in which each pillar's label began to fade for the new place; -1 when it did not.
    std::vector<int> fadeOutFrame;
    // A place that two labels showed at once, and when.
    std::vector<std::string> shownTwice;
};

struct PlaceChangeCase {
    int from, to;
    // Whether the avatar's position must differ afterwards. It can stay put while the place
    // changes: from 5 to 4 it remains on pillar 3 and only the labels shift.
    bool teleports;
    std::size_t avatarPillar;
    int firstLabel;
};

class TeleportTest : public PlaceChangeTest, public ::testing::WithParamInterface<PlaceChangeCase> {};

TEST_P(TeleportTest, LabelsShiftAndTheAvatarMovesOnlyWhenItsPillarChanges) {
    const PlaceChangeCase c = GetParam();
    Build();
    Place(c.from);
    PlayerEntity* avatar = container->Player();
    ASSERT_NE(avatar, nullptr);
    // Parent and position are taken before the change, because a teleport must alter the second
    // and not the first.
    Engine::Transform* parent = avatar->GetTransform().Parent();
    Engine::Vector3 before = avatar->GetTransform().Position();
    Change(c.from, c.to);
    EXPECT_EQ(container->Player(), avatar);
    EXPECT_EQ(avatar->GetTransform().Parent(), parent); // a teleport keeps the parent
    EXPECT_EQ(avatar->GetTransform().Position() != before, c.teleports);
    EXPECT_EQ(container->PlayerPillarIndex(), c.avatarPillar);
    EXPECT_EQ(Labels(), Range(c.firstLabel, 7));
    // A climb down the board turns the labels first pillar first, anything else last pillar first.
    const bool placesFall = c.from >= 5 && c.to < c.from;
    // The order avoids doubles. From 10 to 9 the labels go from 7..13 to 6..12: if the last pillar
    // turned first it would show 12 beside pillar 5's old 12, so the first pillar starts. From 4
    // to 5 they go from 1..7 to 2..8, and the last pillar has to start.
    for (std::size_t i = 0; i + 1 < 7; ++i)
        EXPECT_EQ(fadeOutFrame[i] < fadeOutFrame[i + 1], placesFall) << "pillar " << i;
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(shownTwice.empty()) << "two labels showed " << shownTwice.front();
    EXPECT_FALSE(avatar->spawnParticleSystem->IsPlaying()); // both effect chains stopped it again
    EXPECT_TRUE(Lines(Engine::LogLevel::Exception).empty());
}

// The last two fall from the top three to below the fourth place: the avatar follows to pillar 3.
INSTANTIATE_TEST_SUITE_P(Changes, TeleportTest,
                         ::testing::Values(PlaceChangeCase{5, 4, false, 3, 1}, PlaceChangeCase{4, 3, true, 2, 1},
                                           PlaceChangeCase{3, 4, true, 3, 1}, PlaceChangeCase{6, 2, true, 1, 1},
                                           PlaceChangeCase{2, 1, true, 0, 1}, PlaceChangeCase{10, 9, false, 3, 6},
                                           PlaceChangeCase{4, 5, false, 3, 2}, PlaceChangeCase{3, 5, true, 3, 2},
                                           PlaceChangeCase{1, 9, true, 3, 6}));

struct PulseCase {
    int from, to;
    std::size_t pulsing;
};

class PulseTest : public PlaceChangeTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PulseTest, OnlyThePlayersNewPlacePulsesOnceItsLabelShowsIt) {
    const PulseCase c = GetParam();
    Build();
    auto controller = std::make_shared<Engine::AnimatorController>();
    const std::string pulse(PillarEntity::RankPulseTrigger);
    // The state carries the same name as the trigger, so the loop below can recognise a pulse by
    // asking the animator for that name.
    controller->states = {{"Idle", 1, true, ""}, {pulse, 0.5f, false, "Idle"}};
    controller->transitions = {{"", pulse, pulse}};
    std::vector<Engine::Animator*> animators;
    // The labels come without animators, so they get theirs here, before the placement and the
    // change that is meant to trigger the pulse.
    for (auto* pillar : container->pillars)
        animators.push_back(&pillar->rankingText->GetGameObject().AddComponent<Engine::Animator>(controller));
    Place(c.from);
    // Repeats the two steps of Change by hand, because the frames after the message have to be
    // watched for pulses as they pass.
    SetPlace(c.to);
    Send(Messages::PlaceChangedMessage(c.from, c.to));
    // An empty entry means that the pillar has not pulsed. Otherwise it holds the text at the
    // first frame of the pulse, which shows whether the new number was already in place by then.
    std::vector<std::string> shownWhenPulsing(animators.size());
    for (int frame = 0; frame < 100; ++frame) {
        h.Frames(1);
        for (std::size_t i = 0; i < animators.size(); ++i)
            if (shownWhenPulsing[i].empty() && animators[i]->GetCurrentAnimatorStateInfo(0).IsName(pulse))
                shownWhenPulsing[i] = container->pillars[i]->rankingText->Text();
    }
    // For 7 to 6 only pillar 3 may have an entry and it must read "6"; a "7" would mean the pulse
    // came before the label had changed.
    for (std::size_t i = 0; i < animators.size(); ++i)
        EXPECT_EQ(shownWhenPulsing[i], i == c.pulsing ? std::to_string(c.to) : "") << "pillar " << i;
}

// Down the board the player's own pillar keeps its spot; near the top the place moves pillars.
INSTANTIATE_TEST_SUITE_P(Changes, PulseTest, ::testing::Values(PulseCase{7, 6, 3}, PulseCase{3, 2, 1}));

TEST_F(PlaceChangeTest, APlaceChangeBeforeTheAvatarExistsRelabelsWarnsAndTheAvatarLaterAppearsOnTheNewPlace) {
    Build();
    SetPlace(7);
    Send(Messages::PlayPillarsStartAnimationMessage());
    h.Frames(2); // the placement chain is under way, the avatar not there yet
    ASSERT_EQ(container->Player(), nullptr);
    // The change overtakes a placement that was started for place 7, so the rest of that chain has
    // to pick up the new place when it spawns the avatar.
    Change(7, 2);
    EXPECT_EQ(Lines(Engine::LogLevel::Warning),
              std::vector<std::string>{"Place changed before the avatar was spawned: no teleport"});
    ASSERT_TRUE(RunUntil([&] { return ui.count > 0; }, 400));
    h.Frames(100);
    ASSERT_NE(container->Player(), nullptr);
    // Place 2 belongs to pillar 1; had the chain kept the old place 7, the avatar would be on
    // pillar 3.
    EXPECT_EQ(container->PlayerPillarIndex(), 1u);
    EXPECT_EQ(container->pillars[1]->Rank(), 2);
    EXPECT_TRUE(Lines(Engine::LogLevel::Exception).empty());
}

class FirstPlaceTest : public PlaceChangeTest, public ::testing::WithParamInterface<int> {};

TEST_P(FirstPlaceTest, WithoutAScoreRecordTheAvatarWaitsOnTheLastPillarAndLabelsAndAvatarFollowTheFirstKnownPlace) {
    const int firstPlace = GetParam();
    Build();
    // No SetPlace before this, so the row is placed without knowing the player's rank.
    Send(Messages::PlayPillarsStartAnimationMessage());
    ASSERT_TRUE(RunUntil([&] { return ui.count > 0; }, 400));
    h.Frames(10);
    EXPECT_EQ(ui.count, 1); // the interface opens all the same
    PlayerEntity* avatar = container->Player();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(container->PlayerPillarIndex(), 6u);
    EXPECT_EQ(avatar->modelTransform->LocalScale(), Engine::Vector3::One()) << "grown, as on a known place";
    // With no place to count from, the labels stay switched off although the pillars take their
    // usual heights.
    EXPECT_EQ(Labels(), std::vector<std::string>(7, "-"));
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(Height(i), 10.0f * static_cast<float>(7 - i) / 7.0f, 1e-4f);
    EXPECT_EQ(Lines(Engine::LogLevel::Warning).size(), 1u);

    // A later refresh stores the first place without announcing it: the labels appear and the
    // avatar teleports to its pillar.
    SetPlace(firstPlace);
    h.Frames(100);
    // The same object as before: the waiting avatar is moved and not replaced by a new one.
    EXPECT_EQ(container->Player(), avatar);
    // Place 2 gives pillar 1, while 7 and 12 both give pillar 3; the first labels are 1, 4 and 9.
    EXPECT_EQ(container->PlayerPillarIndex(), firstPlace < 5 ? firstPlace - 1u : 3u);
    EXPECT_EQ(Labels(), Range(firstPlace < 5 ? 1 : firstPlace - 3, 7));
    EXPECT_FALSE(avatar->spawnParticleSystem->IsPlaying());
    EXPECT_TRUE(Lines(Engine::LogLevel::Exception).empty());
}

INSTANTIATE_TEST_SUITE_P(Places, FirstPlaceTest, ::testing::Values(12, 2, 7));

TEST_F(PlaceChangeTest, APlaceChangeWithoutAScoreRecordLabelsTheMessagesNewPlace) {
    Build();
    // Sent with no record stored and no placement played, so the message is the only source of the
    // place. New place 8 on pillar 3 makes the row run from 5 to 11.
    Send(Messages::PlaceChangedMessage(9, 8));
    h.Frames(100);
    EXPECT_EQ(Labels(), Range(5, 7));
    EXPECT_EQ(Lines(Engine::LogLevel::Warning),
              std::vector<std::string>{"Place changed without a score record: the pillars show the new place"});
    EXPECT_TRUE(Lines(Engine::LogLevel::Exception).empty());
}

// Takes the player's place and a pillar index. Up to place 4 the result is index + 1, above that
// it is place - 3 + index, so (5, 0) gives 2. Both formulas agree at place 4, so the row does not
// jump at the switch.
TEST(PillarRank, NearTheTopTheRowShowsTheTopElseThePlayerStandsOnTheFourthPillar) {
    EXPECT_EQ(PillarsContainer::GetPillarRank(1, 0), 1);
    EXPECT_EQ(PillarsContainer::GetPillarRank(3, 6), 7);
    EXPECT_EQ(PillarsContainer::GetPillarRank(4, 3), 4);
    EXPECT_EQ(PillarsContainer::GetPillarRank(5, 3), 5);
    EXPECT_EQ(PillarsContainer::GetPillarRank(5, 0), 2);
    EXPECT_EQ(PillarsContainer::GetPillarRank(100, 3), 100);
}

} // namespace

namespace {

// Each pillar of a risen row with its look; a cap of its own beside the wave-coloured body.
class PillarLookTest : public PlaceChangeTest {
protected:
    void BuildLooks() {
        // The looks are added after Build has run its first frame, so they join a row that is
        // already active.
        Build();
        for (PillarEntity* pillar : container->pillars) {
            Engine::GameObject& object = pillar->GetGameObject();
            auto& look = object.AddComponent<PillarLook>();
            look.pillar = pillar;
            look.container = container;
            look.body = object.GetComponent<Engine::MeshRenderer>();
            // The cap uses the same material as the body, yet the two must show different colours,
            // so the checks read the effective colour of each renderer and not the material.
            look.cap = &object.CreateChild("Cap").AddComponent<Engine::MeshRenderer>(
                Engine::MeshKind::RoundedBox, std::vector<std::shared_ptr<Engine::Material>>{material});
            look.placeColors = {Gold, Silver, Bronze};
            look.playerCapColor = PlayerCap;
            // Filled in pillar order, so an index into this list matches the index of the pillar.
            looks.push_back(&look);
        }
        // Starts the colour wave, without which a pillar outside the first three places would have
        // no moving colour to show.
        Send(Messages::PlayLoadingAnimationMessage());
    }
    Engine::Color Body(std::size_t i) const { return looks[i]->body->EffectiveColor(0, "_BaseColor"); }
    Engine::Color Glow(std::size_t i) const { return looks[i]->body->EffectiveColor(0, "_EmissionColor"); }
    Engine::Color Cap(std::size_t i) const { return looks[i]->cap->EffectiveColor(0, "_BaseColor"); }
    // The row at a glance: pillar i shows place firstPlace + i, the avatar stands on `player`.
    void ExpectRow(int firstPlace, std::size_t player) {
        const Engine::Color medal[] = {Gold, Silver, Bronze};
        // Expects firstPlace to be 1 or more, since place - 1 picks the medal colour.
        for (std::size_t i = 0; i < looks.size(); ++i) {
            const int place = firstPlace + static_cast<int>(i);
            const bool isMedal = place <= 3;
            if (isMedal) EXPECT_EQ(Body(i), medal[place - 1]) << i;
            else
                for (Engine::Color c : medal) EXPECT_NE(Body(i), c) << i << ": the wave's colour shows";
            // Emission other than black is the glow. The comparison works both ways: the player's
            // pillar must have it and the others must not.
            EXPECT_EQ(Glow(i) != Engine::Color::Black(), i == player) << i;
            // Other caps are the body's colour taken 40 percent of the way to white. Body and cap
            // are read in the same frame because the wave keeps changing the colour.
            EXPECT_EQ(Cap(i), i == player ? PlayerCap : Engine::Color::Lerp(Body(i), Engine::Color::White(), 0.4f))
                << i;
        }
    }

    static constexpr Engine::Color Gold{1, 0.8f, 0.2f, 1}, Silver{0.8f, 0.8f, 0.85f, 1}, Bronze{0.8f, 0.5f, 0.3f, 1};
    static constexpr Engine::Color PlayerCap{0.4f, 1, 0.8f, 1};
    std::vector<PillarLook*> looks;
};

TEST_F(PillarLookTest, TheBestPlacesTakeTheirColoursAndThePlayersPillarGlowsWhereverTheAvatarGoes) {
    BuildLooks();
    Place(2);
    h.Frames(30); // the labels have faded in
    ExpectRow(1, 1);
    // Down to 6th: the row shows 3 to 9, so only pillar 0 keeps a medal, and the light follows the avatar.
    Change(2, 6);
    ExpectRow(3, 3);
    Change(6, 9);
    // At place 9 the row shows 6 to 12, so no medal colour is left, while the avatar and its glow
    // remain on pillar 3.
    ExpectRow(6, 3);
    EXPECT_TRUE(Lines(Engine::LogLevel::Exception).empty());
}

} // namespace
