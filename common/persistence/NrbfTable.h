#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/core/MemoryResource.h"

namespace Assets::Common::Scripts::Serialization {

// A growing array whose first N elements live inside its owner, unconstructed until added;
// more move to the owner's arena. It never moves: its owner keeps it in place.
template <class T, std::size_t N>
class NrbfTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit NrbfTable(std::pmr::memory_resource* arena) : spill(arena) {}
    NrbfTable(const NrbfTable&) = delete;
    NrbfTable& operator=(const NrbfTable&) = delete;

    std::size_t size() const { return count; }
    T* data() { return items; }
    const T* data() const { return items; }
    T& operator[](std::size_t index) { return items[index]; }
    const T& operator[](std::size_t index) const { return items[index]; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    T& emplace_back() {
        Reserve(count + 1);
        return *::new (static_cast<void*>(items + count++)) T{};
    }
    void push_back(const T& item) {
        Reserve(count + 1);
        ::new (static_cast<void*>(items + count++)) T(item);
    }
    void resize(std::size_t size) {
        Reserve(size);
        for (std::size_t i = count; i < size; ++i) ::new (static_cast<void*>(items + i)) T{};
        count = size;
    }
    // Entries the caller writes in full before anything reads them, with no zeroing pass first.
    T& push_uninitialized() {
        Reserve(count + 1);
        return items[count++];
    }
    void resize_uninitialized(std::size_t size) {
        Reserve(size);
        count = size;
    }
    void append(const T* first, std::size_t size) {
        Reserve(count + size);
        std::uninitialized_copy_n(first, size, items + count);
        count += size;
    }

private:
    void Reserve(std::size_t size) {
        if (size > capacity) [[unlikely]]
            Grow(size);
    }
    void Grow(std::size_t size) {
        const std::size_t next = std::max(size, capacity * 2);
        if (spill.empty()) spill.assign(items, items + count);
        spill.resize(next);
        items = spill.data();
        capacity = next;
    }

    alignas(T) std::byte storage[N * sizeof(T)];
    T* items = reinterpret_cast<T*>(storage);
    std::size_t count = 0;
    std::size_t capacity = N;
    std::pmr::vector<T> spill;
};

} // namespace Assets::Common::Scripts::Serialization
