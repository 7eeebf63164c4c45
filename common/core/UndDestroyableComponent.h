#pragma once

#include "engine/core/Component.h"

#include <typeindex>
#include <vector>

namespace Assets::Common::Scripts::Components {

// A component whose object survives scene loads; a second instance of the same exact type
// empties its object's name and destroys it.
class UndDestroyableComponent : public Engine::Component {
public:
    // The types of which a persistent instance already exists; for tests to start afresh.
    static void ForgetInstances();

protected:
    void OnCreate() override;

private:
    static std::vector<std::type_index>& Instances();
};

} // namespace Assets::Common::Scripts::Components
