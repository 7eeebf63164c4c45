/*
 * Gives a pillar's body its colour and glow, and its cap a matching colour, late in the frame. It
 * reads the property block already on the body, so the colour written by the loading wave survives
 * unless the pillar's place has its own. Glow and cap are then derived from the resulting colour.
 */
#include "game/components/PillarLook.h"

#include "engine/core/ObjectMap.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "game/components/PillarEntity.h"
#include "game/components/PillarsContainer.h"

#include <cmath>

namespace Assets::Scripts::Components {

// Rank is 0 until a place is set, which gives no place colour; with three colours, ranks 1 to 3
// have one.
bool PillarLook::ShowsPlaceColor() const {
    return pillar && pillar->Rank() >= 1 && static_cast<std::size_t>(pillar->Rank()) <= placeColors.size();
}

bool PillarLook::CarriesPlayer() const {
    if (!pillar || !container) return false;
    const std::optional<std::size_t> index = container->PlayerPillarIndex();
    return index && *index < container->pillars.size() && container->pillars[*index] == pillar;
}

void PillarLook::OnLateUpdate() {
    if (!body) return;
    const bool placed = ShowsPlaceColor(), player = CarriesPlayer();
    body->GetPropertyBlock(bodyBlock);
    if (placed) bodyBlock.SetColor(ColorProperty, placeColors[static_cast<std::size_t>(pillar->Rank() - 1)]);
    const Engine::Color* own = bodyBlock.FindColor(ColorProperty);
    const Engine::Color colour = own ? *own : body->EffectiveColor(0, ColorProperty);
    float glow = 0;
    if (player) {
        const double phase = glowSeconds > 0 ? Engine::Time::GameTime() / static_cast<double>(glowSeconds) : 0.0;
        // The factor swings between 0.2 and 1, so a playerGlow of 0.3 gives 0.06 to 0.3. With
        // glowSeconds at 0 or below it stays at 0.6.
        glow = playerGlow * (0.6f + 0.4f * static_cast<float>(std::sin(2 * 3.14159265358979 * phase)));
    }
    bodyBlock.SetColor(EmissionProperty, Engine::Color::LerpUnclamped(Engine::Color::Black(), colour, glow));
    body->SetPropertyBlock(bodyBlock);
    if (cap) {
        capBlock.SetColor(ColorProperty,
                          player ? playerCapColor : Engine::Color::Lerp(colour, Engine::Color::White(), capLightening));
        cap->SetPropertyBlock(capBlock);
    }
}

void PillarLook::RemapReferences(const Engine::ObjectMap& map) {
    map.Remap(pillar);
    map.Remap(container);
    map.Remap(body);
    map.Remap(cap);
}

} // namespace Assets::Scripts::Components
