#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// Values by property name, in the order first set. Clearing a list or assigning another to it keeps
// the names' storage for the entries that follow, so a block copied out, changed and copied back every
// frame allocates nothing once warm, even where a name is longer than the standard library keeps
// inside the string itself (ten characters in the browser's 32-bit build).
template <class T>
class PropertyList {
public:
    PropertyList() = default;
    PropertyList(const PropertyList& other) { *this = other; }
    PropertyList(PropertyList&& other) noexcept : slots(std::move(other.slots)), count(std::exchange(other.count, 0)) {}
    PropertyList& operator=(const PropertyList& other) {
        if (this == &other) return *this;
        count = 0;
        for (std::size_t i = 0; i < other.count; ++i) Append(other.slots[i].first, other.slots[i].second);
        return *this;
    }
    PropertyList& operator=(PropertyList&& other) noexcept {
        slots = std::move(other.slots);
        count = std::exchange(other.count, 0);
        return *this;
    }

    T* Find(std::string_view name) {
        for (std::size_t i = 0; i < count; ++i)
            if (slots[i].first == name) return &slots[i].second;
        return nullptr;
    }
    const T* Find(std::string_view name) const { return const_cast<PropertyList*>(this)->Find(name); }

    void Put(std::string_view name, T value) {
        if (T* slot = Find(name)) *slot = value;
        else Append(name, value);
    }

    bool Empty() const { return count == 0; }
    void Clear() { count = 0; }

private:
    void Append(std::string_view name, T value) {
        if (count < slots.size()) {
            slots[count].first.assign(name);
            slots[count].second = value;
        } else {
            slots.emplace_back(std::string(name), value);
        }
        ++count;
    }

    std::vector<std::pair<std::string, T>> slots;
    std::size_t count = 0;
};

} // namespace Engine
