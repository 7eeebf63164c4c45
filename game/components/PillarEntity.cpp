/*
 * Keeps one pillar's place number and the label that shows it. A new place takes effect in two
 * stages: the number is stored at once, while the label changes through a coroutine chain that the
 * caller must run. OnStart blanks and hides the label and records its resting position, which the
 * chain later restores.
 */
#include "game/components/PillarEntity.h"

#include "common/core/DiContainer.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/ui/ColorExtensions.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectMap.h"
#include "engine/render/Animator.h"
#include "engine/render/TextMesh.h"

#include <stdexcept>
#include <string>

namespace Assets::Scripts::Components {

using Common::Scripts::Coroutines::BuilderPtr;
using Common::Scripts::Coroutines::CoroutineFactory;
using Common::Scripts::Extensions::ColorExtensions;
using Common::Scripts::Systems::DiContainer;
namespace Steps = Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions;

namespace {
constexpr float LabelFadeSeconds = 0.1f;
}

void PillarEntity::OnStart() {
    coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    if (!rankingText) return;
    rankingText->SetText("");
    rankingText->SetColor(ColorExtensions::ChangeAlpha(*rankingText, 0.0f));
    rankingText->GetGameObject().SetActive(false);
    rankingTextInitialPosition = rankingText->GetTransform().LocalPosition();
}

// Resolves the factory on first use, because OnStart may not have run yet.
CoroutineFactory& PillarEntity::Factory() {
    // A label chain may be asked for before this pillar first became active.
    if (!coroutineFactory) coroutineFactory = &DiContainer::Resolve<CoroutineFactory>();
    return *coroutineFactory;
}

void PillarEntity::HideTexts() {
    if (rankingText) rankingText->GetGameObject().SetActive(false);
}

void PillarEntity::PulseRankText() {
    if (!rankingText) return;
    if (auto* animator = rankingText->GetGameObject().GetComponent<Engine::Animator>())
        animator->SetTrigger(RankPulseTrigger);
}

BuilderPtr PillarEntity::SetRankText(int newRank) {
    // Stored while the chain is built, so a lookup by Rank() finds the new place before the label
    // has faded over to it.
    rank = newRank;
    if (!rankingText) throw std::logic_error("Pillar '" + GetGameObject().GetName() + "' has no ranking text");
    Engine::TextMesh* label = rankingText;
    auto setAlpha = [label](float a) { label->SetColor(ColorExtensions::ChangeAlpha(*label, a)); };
    BuilderPtr chain = Factory().Create();
    Steps::AddAction(*chain, [label] { label->GetGameObject().SetActive(true); });
    // The position is read through this when the step runs, so a chain built before OnStart still
    // uses the recorded value if OnStart has run by then.
    Steps::AddAction(*chain, [this, label] { label->GetTransform().SetLocalPosition(rankingTextInitialPosition); });
    // Emptiness is tested at build time. An empty label has nothing to fade out, so it stays
    // hidden until the chain's first step shows it.
    if (label->Text().empty()) label->GetGameObject().SetActive(false);
    else Steps::ChangeValue(*chain, 1.0f, 0.0f, setAlpha, LabelFadeSeconds);
    Steps::AddAction(*chain, [label, newRank] { label->SetText(std::to_string(newRank)); });
    Steps::ChangeValue(*chain, 0.0f, 1.0f, setAlpha, LabelFadeSeconds);
    return chain;
}

void PillarEntity::RemapReferences(const Engine::ObjectMap& map) {
    map.Remap(rankingText);
    map.Remap(PlayerSpawnPosition);
}

} // namespace Assets::Scripts::Components
