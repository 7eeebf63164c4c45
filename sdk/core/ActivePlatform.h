#pragma once

#include "engine/core/Attached.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Sdk {

// The one backend of a platform interface that the game talks to, held by the current engine
// runtime (engine/core/Attached.h): released with the runtime, after the scene objects, so a
// second session in one process starts with none. Activating needs a running runtime
// (std::logic_error without one); without one no backend is active.
// A platform derives from it and names its kind for the errors: `static constexpr
// std::string_view BackendKind = "ads";`.
template <class Platform, class Interface>
class ActivePlatform {
public:
    static void Activate(std::shared_ptr<Interface> backend) {
        if (!backend) throw std::invalid_argument("Cannot activate an empty " + Kind() + " backend");
        Engine::CurrentAttached<Slot>().active = std::move(backend);
    }

    static void Deactivate() {
        if (Slot* slot = Engine::FindCurrentAttached<Slot>()) slot->active.reset();
    }

    static bool IsActive() {
        const Slot* slot = Engine::FindCurrentAttached<Slot>();
        return slot && slot->active;
    }

    // Throws while no backend is active; Shared keeps the backend alive for its holder.
    static Interface& Active() { return *Held(); }

    static std::shared_ptr<Interface> Shared() { return Held(); }

private:
    struct Slot {
        std::shared_ptr<Interface> active;
    };

    static std::string Kind() { return std::string(Platform::BackendKind); }

    static const std::shared_ptr<Interface>& Held() {
        const Slot* slot = Engine::FindCurrentAttached<Slot>();
        if (!slot || !slot->active) throw std::logic_error("No " + Kind() + " backend is active");
        return slot->active;
    }
};

} // namespace Sdk
