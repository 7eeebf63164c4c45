#pragma once

#include "common/coroutines/ICoroutineBuilder.h"

namespace Engine {
class Component;
}

namespace Assets::Common::Scripts::Coroutines {

// Hands out builders bound to one host, so every chain steps on that object.
class CoroutineFactory {
public:
    explicit CoroutineFactory(Engine::Component& hostComponent) : host(&hostComponent) {}

    // A new, empty builder in sequence mode.
    BuilderPtr Create() const;

private:
    Engine::Component* host;
};

} // namespace Assets::Common::Scripts::Coroutines
