#pragma once

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>

// State that a layer above keeps per engine runtime rather than per process (a service registry,
// the active SDK backends), so a second runtime in one process, or the next test, starts without
// it. Each runtime holds one object of each type, default-constructed on first use and destroyed
// with the runtime after every scene object, newest first, while that runtime is still current.
// Frame thread only, like the runtime.
namespace Engine {

namespace Detail {
using MakeAttached = std::shared_ptr<void> (*)();
template <class T>
std::shared_ptr<void> MakeAttachedObject() {
    return std::make_shared<T>();
}
// The current runtime's object of `type`, made with `make` when it has none; null while no runtime
// is running, or (with `make` null) while the runtime has no such object.
void* CurrentAttached(std::type_index type, MakeAttached make);
} // namespace Detail

// The current runtime's T; throws std::logic_error while no runtime is running.
template <class T>
T& CurrentAttached() {
    void* object = Detail::CurrentAttached(typeid(T), &Detail::MakeAttachedObject<T>);
    if (!object) throw std::logic_error("No engine runtime is running");
    return *static_cast<T*>(object);
}

// The current runtime's T if it has made one; null otherwise (no runtime, or none made yet).
template <class T>
T* FindCurrentAttached() {
    return static_cast<T*>(Detail::CurrentAttached(typeid(T), nullptr));
}

} // namespace Engine
