/*
 * Runs the pillar row from loading to play, driven by hub messages. One starts a wave of colour
 * and height that OnUpdate advances; another builds a coroutine chain that lifts the pillars into
 * a staircase, labels them, places the avatar and then announces the interface; a place change
 * relabels the row and may teleport the avatar. Wave and chain both write pillar heights, so a
 * pillar goes on an ignore list before its rise. If no score is known at placement,
 * placementPending makes OnUpdate watch the game state until one appears.
 */
#include "game/components/PillarsContainer.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/ui/TransformerHelper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "game/components/PillarEntity.h"
#include "game/components/PlayerEntity.h"
#include "game/components/SettingsManagerComponent.h"
#include "game/contexts/ResourceContext.h"
#include "game/messages/PlaceChangedMessage.h"
#include "game/messages/PlayLoadingAnimationMessage.h"
#include "game/messages/PlayPillarsStartAnimationMessage.h"
#include "game/messages/PlayStartUiAnimationMessage.h"
#include "game/models/GameState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Assets::Scripts::Components {

using Common::Scripts::Coroutines::BuilderPtr;
using Common::Scripts::Coroutines::CoroutineFactory;
using Common::Scripts::Coroutines::ICoroutineBuilder;
using Common::Scripts::Helpers::TransformerHelper;
using Common::Scripts::Systems::DiContainer;
using Models::Messages::PlaceChangedMessage;
using Models::Messages::PlayLoadingAnimationMessage;
using Models::Messages::PlayPillarsStartAnimationMessage;
using Models::Messages::PlayStartUiAnimationMessage;
namespace Steps = Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

namespace {

constexpr float RiseSecondsPerHeight = 0.8f;
constexpr float MinRiseSeconds = 0.2f;
constexpr const char* NoScoreLine = "The player's place is not known yet: the pillars rise without places and the "
                                    "avatar waits on the last pillar until it is";
constexpr const char* NoScoreUpdateLine = "Place changed without a score record: the pillars show the new place";
constexpr const char* NoAvatarLine = "Place changed before the avatar was spawned: no teleport";

// The tolerance is a millionth of the larger magnitude, so 4 and 4.000002 count as equal. Near
// zero that product vanishes and the tiny fixed floor takes over.
bool Approximately(float a, float b) {
    float floor = std::numeric_limits<float>::denorm_min() * 8.0f;
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), floor);
}

void SetHeight(Engine::Transform& t, float y) { TransformerHelper::ChangePosition(t, {}, y); }

// The pillar the player stands on at `place`: the place's own near the top, else the fourth.
std::int64_t PlayerPillarOf(std::int64_t place) { return place < 5 ? place - 1 : 3; }

} // namespace

const std::vector<std::string>& PillarsContainer::SubscribedMessages() const {
    static const std::vector<std::string> names{std::string(PlayLoadingAnimationMessage::ClassName),
                                                std::string(PlayPillarsStartAnimationMessage::ClassName),
                                                std::string(PlaceChangedMessage::ClassName)};
    return names;
}

void PillarsContainer::OnCreate() {
    pillarRenderers.clear();
    for (PillarEntity* pillar : pillars) {
        Engine::MeshRenderer* renderer = nullptr;
        if (pillar) {
            renderer = pillar->GetGameObject().GetComponent<Engine::MeshRenderer>();
            if (!renderer) renderer = pillar->GetGameObject().GetComponentInChildren<Engine::MeshRenderer>(true);
        }
        // A null is stored for a pillar without a renderer, so that indexes here keep matching
        // those in pillars.
        pillarRenderers.push_back(renderer);
    }
    ignoreLoadingAnimation.clear();
    // The first pillar's starting height is the reference for both the wave and the staircase; it
    // is 0 when there is no first pillar.
    initialYPosition = !pillars.empty() && pillars.front() ? pillars.front()->GetTransform().Position().y : 0.0f;
}

void PillarsContainer::Initialize() {
    // Everything is looked up before subscribing, so no message finds a half-made container.
    settingsManager = &DiContainer::Resolve<SettingsManagerComponent>();
    coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    resourceContext = &DiContainer::Resolve<Contexts::ResourceContext>();
    MessagingSubscriberComponent::Initialize();
}

void PillarsContainer::OnUpdate() {
    if (playLoadingAnimation) PlayLoadingAnimation(Engine::Time::DeltaTime());
    if (placementPending) CatchUpPlacement();
}

void PillarsContainer::Notify(const Common::Scripts::Messaging::IHubMessage& message) {
    // The placement does not clear this flag. Pillars leave the height wave one by one through
    // ignoreLoadingAnimation, while their colours go on cycling.
    if (dynamic_cast<const PlayLoadingAnimationMessage*>(&message)) playLoadingAnimation = true;
    else if (dynamic_cast<const PlayPillarsStartAnimationMessage*>(&message)) PlayPlacementAnimation();
    else if (auto* placeChanged = dynamic_cast<const PlaceChangedMessage*>(&message)) UpdatePlayerPlace(*placeChanged);
}

// Rank 4 gives 1, 2, 3, 4 on the first four pillars and rank 5 gives 2, 3, 4, 5, so the player
// stays on index 3 across the switch. PlayerPillarOf relies on the same threshold.
int PillarsContainer::GetPillarRank(int playerRank, int pillarIndex) {
    // Near the top the row shows the top of the board; further down the player stands on pillar 3.
    return playerRank < 5 ? pillarIndex + 1 : pillarIndex + playerRank - 3;
}

void PillarsContainer::PlayLoadingAnimation(float deltaTime) {
    if (!settingsManager) return;
    const SettingsManagerComponent& s = *settingsManager;
    float v = currentGradientValue + s.PillarsGradientSpeed * deltaTime;
    currentGradientValue = v > 1.0f ? 0.0f : v;
    const double time = Engine::Time::GameTime();
    // The sine swings both ways around this base. With a starting height of 2 and a movement
    // height of 1 the base is 1.5, and the pillars move between 0.5 and 2.5.
    const float baseHeight = initialYPosition - 0.5f * s.PillarsMovementHeight;
    for (std::size_t i = 0; i < pillarRenderers.size(); ++i) {
        const float fi = static_cast<float>(i);
        // Each pillar lags the one before it by the shift. With a current value of 0.1 and a shift
        // of 0.2, pillar 1 gets -0.1, which wraps to 0.9. A single turn is added, so shift times
        // index must not exceed 1 for the result to stay in range.
        float g = currentGradientValue - s.PillarsGradientShift * fi;
        if (g < 0.0f) g += 1.0f;
        if (Engine::MeshRenderer* renderer = pillarRenderers[i]) {
            colorBlock.Clear();
            colorBlock.SetColor(ColorProperty, s.PillarsGradient.Evaluate(g));
            renderer->SetPropertyBlock(colorBlock);
        }
        PillarEntity* pillar = i < pillars.size() ? pillars[i] : nullptr;
        // Tested after the colouring, so a pillar that has begun its rise keeps its wave colour
        // and only its height is left alone.
        if (!pillar || std::find(ignoreLoadingAnimation.begin(), ignoreLoadingAnimation.end(), pillar) !=
                           ignoreLoadingAnimation.end())
            continue;
        float wave = static_cast<float>(std::sin(time + static_cast<double>(s.PillarsMovementShift * fi)));
        SetHeight(pillar->GetTransform(), wave * s.PillarsMovementHeight + baseHeight);
    }
}

// Empty both before a game state is registered and while the state holds no player score, so
// callers handle the two cases alike.
std::optional<int> PillarsContainer::CurrentPlayerRank() const {
    if (!DiContainer::IsRegistered<Models::States::GameState>()) return std::nullopt;
    const auto& score = DiContainer::Resolve<Models::States::GameState>().RoomState.PlayerScore;
    if (!score) return std::nullopt;
    return score->Rank;
}

BuilderPtr PillarsContainer::RefreshPillarRank(ICoroutineBuilder& builder, PillarEntity& pillar, int rank) {
    BuilderPtr labels = pillar.SetRankText(rank);
    builder.Add(*labels);
    return labels;
}

void PillarsContainer::AddLabels(ICoroutineBuilder& builder, int playerRank, int pulseRank) {
    // Places that fall (the player climbed) turn from the first pillar on, places that rise from the
    // last: each label turns to a place that no other label shows any more, so none shows twice.
    const std::size_t n = pillars.size();
    // The direction has to be settled before the loop, since RefreshPillarRank overwrites Rank().
    // A row showing 7, 8, 9, 10 for a player who climbs to 9 starts at 6, which is below 7, so
    // pillar 0 turns to 6 first and frees 7 for pillar 1.
    const bool falling = n > 0 && pillars.front() && GetPillarRank(playerRank, 0) < pillars.front()->Rank();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = falling ? k : n - 1 - k;
        PillarEntity* pillar = pillars[i];
        if (!pillar) continue;
        const int rank = GetPillarRank(playerRank, static_cast<int>(i));
        RefreshPillarRank(builder, *pillar, rank);
        // Added after the label's own steps, so the pulse follows the new number. A pulseRank of 0
        // means no pulse.
        if (pulseRank != 0 && rank == pulseRank) Steps::AddAction(builder, [pillar] { pillar->PulseRankText(); });
    }
}

void PillarsContainer::PlayPlacementAnimation() {
    const std::size_t n = pillars.size();
    const std::optional<int> rank = CurrentPlayerRank();
    const float unit = n ? initialYPosition / static_cast<float>(n) : 0.0f;
    BuilderPtr chain = coroutineFactory->Create();
    // Goes from the last pillar to the first, so the lowest step is built first and the best place
    // comes last.
    for (std::size_t i = n; i-- > 0;) {
        PillarEntity* pillar = pillars[i];
        if (!pillar) continue;
        Engine::Transform* t = &pillar->GetTransform();
        // With a starting height of 4 and four pillars the unit is 1, so pillar 3 goes to height 1
        // and pillar 0 to height 4.
        const float target = unit * static_cast<float>(n - i);
        const float y = t->Position().y;
        if (!Approximately(target, y)) {
            // A move over the full starting height takes 0.8 seconds and over half of it 0.4;
            // anything under a quarter is held at the 0.2 second minimum.
            float seconds = std::fabs((target - y) / initialYPosition) * RiseSecondsPerHeight;
            // A container at height 0 has no scale to measure the rise by.
            if (!std::isfinite(seconds)) seconds = MinRiseSeconds;
            // Takes the pillar out of the wave just before its rise; otherwise the wave would
            // overwrite the height every frame. The search keeps a repeated placement from listing
            // it twice.
            Steps::AddAction(*chain, [this, pillar] {
                if (std::find(ignoreLoadingAnimation.begin(), ignoreLoadingAnimation.end(), pillar) ==
                    ignoreLoadingAnimation.end())
                    ignoreLoadingAnimation.push_back(pillar);
            });
            // The start is passed as a getter because the wave may have moved the pillar since the
            // chain was built; the y read above only serves the duration and the check for a
            // needed move.
            Steps::ChangeValue(
                *chain, [t] { return t->Position().y; }, target, [t](float v) { SetHeight(*t, v); },
                std::max(seconds, MinRiseSeconds));
        }
        if (rank) RefreshPillarRank(*chain, *pillar, GetPillarRank(*rank, static_cast<int>(i)));
    }
    if (rank) {
        // The place is read again when the avatar appears: a place change may have relabelled the row since.
        Steps::AddAction(*chain, [this, built = *rank] { SpawnPlayer(CurrentPlayerRank().value_or(built)); });
    } else {
        // The lowest step says "somewhere below" without a number that would be wrong.
        Engine::Log::Warning(NoScoreLine);
        // The pending flag is raised only at this step, after the rises, so CatchUpPlacement does
        // not relabel pillars that are still climbing. An avatar that already exists stays where
        // it is.
        Steps::AddAction(*chain, [this] {
            if (playerObj) return;
            SpawnPlayerOn(LastPillar());
            placementPending = true;
        });
    }
    // Last in the chain, so the interface opens once the pillars and the avatar are in place.
    Steps::AddAction(*chain, [this] { messagingHub->Send(PlayStartUiAnimationMessage()); });
    chain->Run();
}

void PillarsContainer::CatchUpPlacement() {
    const std::optional<int> rank = CurrentPlayerRank();
    if (!rank) return;
    // Cleared before the chain runs, so the next frame's OnUpdate does not start a second one.
    placementPending = false;
    BuilderPtr chain = coroutineFactory->Create();
    AddLabels(*chain, *rank);
    Steps::AddAction(*chain, [this, built = *rank] { PutPlayerOn(CurrentPlayerRank().value_or(built)); });
    chain->Run();
}

void PillarsContainer::PutPlayerOn(int rank) {
    if (!playerObj) {
        SpawnPlayer(rank);
        return;
    }
    PillarEntity& target = PillarShowing(rank);
    // An avatar already standing on the right spawn point is left alone, without a teleport
    // effect.
    if (playerObj->GetTransform().Position() != target.PlayerSpawnPosition->Position()) TeleportPlayer(target);
}

void PillarsContainer::TeleportPlayer(PillarEntity& target) {
    playerObj->PlayTelepartationBegin();
    playerObj->GetTransform().SetPosition(target.PlayerSpawnPosition->Position());
    playerObj->PlayTelepartationEnd();
}

// Searches from the end and passes over null pillars and those without a spawn position, so the
// result may be a pillar before the last one.
PillarEntity& PillarsContainer::LastPillar() const {
    for (auto it = pillars.rbegin(); it != pillars.rend(); ++it)
        if (*it && (*it)->PlayerSpawnPosition) return **it;
    throw std::logic_error("The pillars container has no pillar with a spawn position");
}

void PillarsContainer::UpdatePlayerPlace(const PlaceChangedMessage& message) {
    // The place in the game state wins over the one in the message, which serves only when no
    // score is recorded and is then clamped to the range of int.
    std::optional<int> rank = CurrentPlayerRank();
    if (!rank) {
        Engine::Log::Warning(NoScoreUpdateLine);
        rank = static_cast<int>(std::clamp<std::int64_t>(message.NewPlace(), std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    }
    BuilderPtr chain = coroutineFactory->Create();
    // The player's own place pulses as its label turns to the new number.
    AddLabels(*chain, *rank, *rank);
    const std::int64_t newPlace = message.NewPlace();
    const std::int64_t oldPlace = message.OldPlace();
    if (placementPending) {
        // The avatar waits on the last pillar, or is not there yet: it goes to the new place.
        placementPending = false;
        // The rank is read again when the step runs, as it may have changed while the labels
        // faded; the rank known at build time is the fallback.
        Steps::AddAction(*chain, [this, built = *rank] { PutPlayerOn(CurrentPlayerRank().value_or(built)); });
    } else if (PlayerPillarOf(oldPlace) != PlayerPillarOf(newPlace)) {
        // A teleport is needed only when the player's pillar changes. Going from 9 to 7 keeps the
        // player on pillar 3 and only the labels change, while going from 4 to 2 moves the avatar
        // from pillar 3 to pillar 1.
        Steps::AddAction(*chain, [this, newPlace] {
            if (!playerObj) {
                // The placement animation will spawn it on the current place.
                Engine::Log::Warning(NoAvatarLine);
                return;
            }
            TeleportPlayer(PillarShowing(newPlace));
        });
    }
    chain->Run();
}

// Matches the stored Rank() and not the visible text, so it works while labels are still fading.
// It throws when no pillar holds the place, which means the row must have been relabelled for that
// place first.
PillarEntity& PillarsContainer::PillarShowing(std::int64_t rank) const {
    for (PillarEntity* pillar : pillars) {
        if (!pillar || pillar->Rank() != rank) continue;
        if (!pillar->PlayerSpawnPosition)
            throw std::logic_error("Pillar '" + pillar->GetGameObject().GetName() + "' has no spawn position");
        return *pillar;
    }
    throw std::runtime_error("No pillar shows place " + std::to_string(rank));
}

void PillarsContainer::SpawnPlayer(int rank) { SpawnPlayerOn(PillarShowing(rank)); }

void PillarsContainer::SpawnPlayerOn(PillarEntity& pillar) {
    if (!resourceContext || !resourceContext->RoomSubContext.PlayerPf)
        throw std::logic_error("The resource context has no avatar template");
    Engine::Transform* spawnPoint = pillar.PlayerSpawnPosition;
    if (playerObj) {
        // One avatar per scene: a repeated placement moves it instead.
        playerObj->GetTransform().SetParent(spawnPoint);
    } else {
        const PlayerEntity& avatarTemplate = *resourceContext->RoomSubContext.PlayerPf;
        playerObj = &Engine::Runtime::Current().Instantiate(avatarTemplate, avatarTemplate.GetGameObject(), spawnPoint);
    }
    Engine::Transform& t = playerObj->GetTransform();
    t.SetPosition(spawnPoint->Position());
    t.SetRotation(spawnPoint->Rotation());
    playerObj->Spawn();
}

std::optional<std::size_t> PillarsContainer::PlayerPillarIndex() const {
    if (!playerObj) return std::nullopt;
    const std::uint64_t changes = Engine::Transform::ChangeCount();
    // The cached answer holds only for the same avatar and an unchanged transform count; a move of
    // any transform makes the next call search again.
    if (playerPillarOf == playerObj && playerPillarChanges == changes) return playerPillar;
    playerPillarOf = playerObj;
    playerPillarChanges = changes;
    playerPillar.reset();
    const Engine::Vector3 at = playerObj->GetTransform().Position();
    std::optional<std::size_t> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < pillars.size(); ++i) {
        if (!pillars[i] || !pillars[i]->PlayerSpawnPosition) continue;
        Engine::Vector3 d = pillars[i]->PlayerSpawnPosition->Position() - at;
        // Height is left out, because the pillars stand at different heights and only the distance
        // across the ground tells which one the avatar is on. Squared distances are enough for a
        // comparison.
        float distance = d.x * d.x + d.z * d.z;
        // The strict comparison gives a tie to the lower index.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    playerPillar = best;
    return best;
}

} // namespace Assets::Scripts::Components
