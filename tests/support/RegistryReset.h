#pragma once

#include "common/core/DiContainer.h"
#include "common/core/UndDestroyableComponent.h"

namespace TestSupport {

// Starts and ends a test with an empty process-wide registry and no persistent host types.
class RegistryReset {
public:
    RegistryReset() { Reset(); }
    ~RegistryReset() { Reset(); }
    RegistryReset(const RegistryReset&) = delete;
    RegistryReset& operator=(const RegistryReset&) = delete;

private:
    static void Reset() {
        Assets::Common::Scripts::Systems::DiContainer::Clear();
        Assets::Common::Scripts::Components::UndDestroyableComponent::ForgetInstances();
    }
};

} // namespace TestSupport
