#pragma once

#include "common/CommonDeclarations.h"
#include "common/core/MessagingSubscriberComponent.h"
#include "common/coroutines/ICoroutineBuilder.h"
#include "engine/render/Material.h"
#include "game/GameDeclarations.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class MeshRenderer;
}
namespace Assets::Scripts::Models::Messages {
class PlaceChangedMessage;
}

namespace Assets::Scripts::Components {

class PillarEntity;
class PlayerEntity;
class SettingsManagerComponent;

// The row of pillars that shows the player's neighbourhood on the leaderboard: the loading wave,
// the rise to a staircase with place labels and the avatar, and the relabelling on a place change.
class PillarsContainer : public Common::Scripts::Messaging::MessagingSubscriberComponent {
public:
    static constexpr std::string_view ColorProperty = "_BaseColor";

    // Index 0 shows the best place of the row; at least four.
    std::vector<PillarEntity*> pillars;

    const std::vector<std::string>& SubscribedMessages() const override;
    void Notify(const Common::Scripts::Messaging::IHubMessage& message) override;

    // The place pillar `pillarIndex` shows for a player at `playerRank`.
    static int GetPillarRank(int playerRank, int pillarIndex);

    void PlayLoadingAnimation(float deltaTime);
    void PlayPlacementAnimation();
    void UpdatePlayerPlace(const Models::Messages::PlaceChangedMessage& message);

    bool LoadingAnimationPlaying() const { return playLoadingAnimation; }
    float CurrentGradientValue() const { return currentGradientValue; }
    float InitialYPosition() const { return initialYPosition; }
    PlayerEntity* Player() const { return playerObj; }
    // The pillar whose spawn point is nearest the avatar across the ground; empty without an avatar.
    // Worked out again only after a transform has changed (every pillar's look asks each frame).
    std::optional<std::size_t> PlayerPillarIndex() const;

protected:
    void OnCreate() override;
    void Initialize() override;
    void OnUpdate() override;

private:
    Common::Scripts::Coroutines::BuilderPtr RefreshPillarRank(Common::Scripts::Coroutines::ICoroutineBuilder& builder,
                                                              PillarEntity& pillar, int rank);
    // Relabels the row for `playerRank`; the label that then shows `pulseRank` pulses once it has.
    void AddLabels(Common::Scripts::Coroutines::ICoroutineBuilder& builder, int playerRank, int pulseRank = 0);
    void SpawnPlayer(int rank);
    void SpawnPlayerOn(PillarEntity& pillar);
    // Spawns the avatar on the pillar of `rank`, or teleports it there from another pillar.
    void PutPlayerOn(int rank);
    void TeleportPlayer(PillarEntity& target);
    PillarEntity& LastPillar() const;
    PillarEntity& PillarShowing(std::int64_t rank) const;
    std::optional<int> CurrentPlayerRank() const;
    void CatchUpPlacement();

    std::vector<PillarEntity*> ignoreLoadingAnimation;
    std::vector<Engine::MeshRenderer*> pillarRenderers;
    SettingsManagerComponent* settingsManager = nullptr;
    bool playLoadingAnimation = false;
    float currentGradientValue = 0.0f;
    float initialYPosition = 0.0f;
    Common::Scripts::Coroutines::CoroutineFactory* coroutineFactory = nullptr;
    Contexts::ResourceContext* resourceContext = nullptr;
    PlayerEntity* playerObj = nullptr;
    // PlayerPillarIndex as of Engine::Transform::ChangeCount `playerPillarChanges`, for `playerPillarOf`.
    mutable std::optional<std::size_t> playerPillar;
    mutable std::uint64_t playerPillarChanges = 0;
    mutable const PlayerEntity* playerPillarOf = nullptr;

    // The pillars have risen without a known place, the avatar on the last one: labels and avatar
    // follow once a place is known.
    bool placementPending = false;
    Engine::MaterialPropertyBlock colorBlock; // reused every frame
};

} // namespace Assets::Scripts::Components
