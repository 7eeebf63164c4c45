#pragma once

#include "game/components/Entity.h"

namespace Assets::Scripts::Components {

// The ground plane.
class PlaneEntity : public Engine::Cloneable<PlaneEntity, Entity> {
public:
    PlaneEntity() = default;
};

} // namespace Assets::Scripts::Components
