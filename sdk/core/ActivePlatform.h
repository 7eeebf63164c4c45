#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Sdk {

// The one backend of a platform interface that the game talks to, held process-wide.
// A platform derives from it and names its kind for the errors: `static constexpr
// std::string_view BackendKind = "ads";`.
template <class Platform, class Interface>
class ActivePlatform {
public:
    static void Activate(std::shared_ptr<Interface> backend) {
        if (!backend) throw std::invalid_argument("Cannot activate an empty " + Kind() + " backend");
        Slot() = std::move(backend);
    }

    static void Deactivate() { Slot().reset(); }

    static bool IsActive() { return Slot() != nullptr; }

    // Throws while no backend is active; Shared keeps the backend alive for its holder.
    static Interface& Active() {
        if (!Slot()) throw std::logic_error("No " + Kind() + " backend is active");
        return *Slot();
    }

    static std::shared_ptr<Interface> Shared() {
        Active();
        return Slot();
    }

private:
    static std::string Kind() { return std::string(Platform::BackendKind); }

    static std::shared_ptr<Interface>& Slot() {
        static std::shared_ptr<Interface> active;
        return active;
    }
};

} // namespace Sdk
