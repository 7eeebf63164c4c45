#pragma once

#include "common/core/IDisposable.h"
#include "common/core/ITickSystemListener.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Assets::Common::Scripts::Systems {

// The service registry of the current engine runtime: type → its one instance, in registration
// order. Each runtime has its own, released with it (newest first, after the scene objects), so a
// second session in one process starts empty. Registering without a running runtime throws
// std::logic_error; without one nothing is registered.
class DiContainer {
public:
    struct Registration {
        std::type_index type;
        void* instance;
        std::shared_ptr<void> keepAlive; // empty for instances owned elsewhere (scene components)
        Contracts::IDisposable* disposable;
        ITickSystemListener* tickListener;
    };

    // Owning registration. Returns the instance, so a caller can construct, register and keep it.
    template <class T>
    static T& RegisterInstance(std::shared_ptr<T> instance, bool replace = false) {
        T& ref = *instance;
        Store(Make<T>(&ref, std::move(instance)), QualifiedName<T>(), replace);
        return ref;
    }
    // Non-owning registration of an object that lives elsewhere.
    template <class T>
    static T& RegisterInstance(T& instance, bool replace = false) {
        Store(Make<T>(&instance, nullptr), QualifiedName<T>(), replace);
        return instance;
    }

    template <class T>
    static T& Resolve() {
        Registration* r = Find(typeid(T));
        if (!r) throw std::logic_error(QualifiedName<T>() + " is not registered");
        return *static_cast<T*>(r->instance);
    }
    template <class T>
    static bool IsRegistered() {
        return Find(typeid(T)) != nullptr;
    }

    static const std::vector<Registration>& GetRegistrations();
    // Forgets every registration of the current runtime now, newest first (the runtime does it
    // when it goes).
    static void Clear();

    // "Assets.Common.Scripts.Systems.TickSystem" for Assets::Common::Scripts::Systems::TickSystem.
    template <class T>
    static std::string QualifiedName() {
        return Demangle(typeid(T).name());
    }
    static std::string Demangle(const char* mangled);

private:
    template <class T>
    static Registration Make(T* instance, std::shared_ptr<T> owner) {
        Registration r{typeid(T), static_cast<void*>(instance), std::move(owner), nullptr, nullptr};
        if constexpr (std::is_polymorphic_v<T>) {
            r.disposable = dynamic_cast<Contracts::IDisposable*>(instance);
            r.tickListener = dynamic_cast<ITickSystemListener*>(instance);
        }
        return r;
    }
    static Registration* Find(std::type_index type);
    static void Store(Registration registration, const std::string& name, bool replace);
};

} // namespace Assets::Common::Scripts::Systems
