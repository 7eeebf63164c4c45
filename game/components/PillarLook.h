#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"

#include <vector>

namespace Engine {
class MeshRenderer;
}

namespace Assets::Scripts::Components {

class PillarEntity;
class PillarsContainer;

// How one pillar looks beyond the loading wave's colour: a pillar showing one of the best places
// takes that place's colour, the pillar the avatar stands on gives off light and wears its own cap,
// every other cap is a lighter shade of its pillar. Laid over the wave every frame after the wave has coloured the pillar (the wave writes
// in its update, this after every update), in the same property block.
class PillarLook : public Engine::Cloneable<PillarLook> {
public:
    static constexpr const char* ColorProperty = "_BaseColor";
    static constexpr const char* EmissionProperty = "_EmissionColor";

    // Set in the scene.
    PillarEntity* pillar = nullptr;
    PillarsContainer* container = nullptr; // tells which pillar the avatar is on
    Engine::MeshRenderer* body = nullptr;  // the one the wave colours
    Engine::MeshRenderer* cap = nullptr;   // optional
    // Places 1, 2, 3, … in order.
    std::vector<Engine::Color> placeColors;
    // The share of white in an ordinary cap over its pillar's colour.
    float capLightening = 0.4f;
    Engine::Color playerCapColor = Engine::Color::White();
    // The player's pillar gives off up to this share of its own colour as light, swelling and
    // fading every `glowSeconds` of game time (the body's material needs an emission colour for it
    // to show).
    float playerGlow = 0.3f;
    float glowSeconds = 1.6f;

    bool ShowsPlaceColor() const;
    bool CarriesPlayer() const;

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    void OnLateUpdate() override;

private:
    Engine::MaterialPropertyBlock bodyBlock; // reused every frame
    Engine::MaterialPropertyBlock capBlock;
};

} // namespace Assets::Scripts::Components
