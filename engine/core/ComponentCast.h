#pragma once

#include "engine/core/Component.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>

namespace Engine {

// dynamic_cast<T*>(component), learned once per dynamic type: within complete objects of one type
// the distance between two of their bases never changes, so the cast becomes a lookup by type. For
// walks that cast every component of a scene each frame. Only for components in a scene, which are
// complete objects: never from a constructor or destructor, where the dynamic type is a base's.
template <class T>
T* ComponentCast(Component* component) {
    if (component == nullptr) return nullptr;
    struct Known {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
        bool isT = false;
    };
    // Direct-mapped by type: a collision only costs one more dynamic_cast.
    constexpr std::size_t kEntries = 64;
    thread_local Known known[kEntries];
    const std::type_info* type = &typeid(*component);
    Known& entry = known[(reinterpret_cast<std::uintptr_t>(type) / alignof(std::type_info)) % kEntries];
    if (entry.type != type) {
        T* cast = dynamic_cast<T*>(component);
        entry.type = type;
        entry.isT = cast != nullptr;
        entry.offset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(component) : 0;
        return cast;
    }
    if (!entry.isT) return nullptr;
    return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(component) + entry.offset));
}

} // namespace Engine
