#pragma once

#include "common/CommonDeclarations.h"
#include "common/coroutines/ICoroutineBuilder.h"
#include "engine/core/Math.h"
#include "game/components/Entity.h"

#include <string_view>

namespace Engine {
class TextMesh;
class Transform;
} // namespace Engine

namespace Assets::Scripts::Components {

// One pillar of the leaderboard row, with the label of the place it shows.
class PillarEntity : public Engine::Cloneable<PillarEntity, Entity> {
public:
    // The trigger of the label's animator (scene data, optional) that makes its place pulse.
    static constexpr std::string_view RankPulseTrigger = "Pulse";

    PillarEntity() = default;

    // The pillar's place label.
    Engine::TextMesh* rankingText = nullptr;
    // Where the avatar stands on top of the pillar.
    Engine::Transform* PlayerSpawnPosition = nullptr;

    int Rank() const { return rank; }
    // The label's place on its pillar (local to the pillar) when the pillar first became active.
    Engine::Vector3 RankingTextInitialPosition() const { return rankingTextInitialPosition; }

    void HideTexts();
    // Shows that the place on the label is new: sets RankPulseTrigger on the label's animator.
    void PulseRankText();
    // Sets Rank at once and returns the unrun label chain: the label back in its place on this pillar
    // (it rises and falls with it), fade out (unless empty), new text, fade in.
    Common::Scripts::Coroutines::BuilderPtr SetRankText(int newRank);

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    void OnStart() override;

private:
    Common::Scripts::Coroutines::CoroutineFactory& Factory();

    Engine::Vector3 rankingTextInitialPosition{};
    Common::Scripts::Coroutines::CoroutineFactory* coroutineFactory = nullptr;
    int rank = 0;
};

} // namespace Assets::Scripts::Components
