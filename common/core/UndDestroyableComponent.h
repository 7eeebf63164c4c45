#pragma once

#include "engine/core/Component.h"

#include <typeindex>
#include <vector>

namespace Assets::Common::Scripts::Components {

// A component whose object survives scene loads; a second instance of the same exact type in the
// same runtime empties its object's name and destroys it. The instance that stays hears of each
// such copy: it is how a persistent object learns what a newly loaded scene brought. Each runtime
// keeps its own instances, so a new runtime starts without any.
class UndDestroyableComponent : public Engine::Component {
protected:
    void OnCreate() override;
    // A destroyed persistent instance no longer counts: a later one of its type stays.
    void OnDestroy() override;

    // Called on the persistent instance when a newly loaded scene brings a copy of it, from the
    // copy's creation handler: the new scene is built and its other objects are created, none has
    // started yet. The copy is on its way out (its name empty, its destruction requested).
    virtual void OnSceneCopyArrived(UndDestroyableComponent& /*sceneCopy*/) {}

private:
    struct Instance {
        std::type_index type;
        UndDestroyableComponent* live;
    };
    struct Instances;
};

} // namespace Assets::Common::Scripts::Components
