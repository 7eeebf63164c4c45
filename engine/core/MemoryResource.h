/*
 * Uses the standard header where it exists and otherwise defines replacements under the same
 * names, so callers need no switch of their own. A container asks its polymorphic_allocator for
 * elements; the allocator turns the count into bytes and alignment and passes them to a
 * memory_resource. The resource's public calls forward to private virtual functions, which the
 * heap resource and the monotonic resource implement. A resource must outlive the containers that
 * draw on it, since allocators keep only a pointer.
 */
#pragma once

// Memory resources under their standard names. The browser toolchain's libc++ 13 lacks
// <memory_resource>; there this supplies the part the tree uses: a monotonic buffer resource over
// an optional initial buffer, the polymorphic allocator and pmr::vector.
#if __has_include(<memory_resource>)
#include <memory_resource>
#else
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace std::pmr {

class memory_resource {
public:
    virtual ~memory_resource() = default;
    void* allocate(std::size_t bytes, std::size_t alignment = alignof(std::max_align_t)) {
        return do_allocate(bytes, alignment);
    }
    void deallocate(void* p, std::size_t bytes, std::size_t alignment = alignof(std::max_align_t)) {
        do_deallocate(p, bytes, alignment);
    }
    bool is_equal(const memory_resource& other) const noexcept { return do_is_equal(other); }

private:
    virtual void* do_allocate(std::size_t bytes, std::size_t alignment) = 0;
    virtual void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) = 0;
    virtual bool do_is_equal(const memory_resource& other) const noexcept = 0;
};

// One shared static instance serves all callers, so comparing addresses is enough for equality.
// Memory obtained with an alignment must be returned with the same one, because the aligned forms
// of new and delete belong together.
inline memory_resource* new_delete_resource() noexcept {
    struct NewDelete final : memory_resource {
        void* do_allocate(std::size_t bytes, std::size_t alignment) override {
            return ::operator new(bytes, std::align_val_t(alignment));
        }
        void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
            ::operator delete(p, bytes, std::align_val_t(alignment));
        }
        bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
    };
    static NewDelete resource;
    return &resource;
}

inline memory_resource* get_default_resource() noexcept { return new_delete_resource(); }

// Hands out memory from one buffer after another, each twice the last; frees it all at once.
class monotonic_buffer_resource : public memory_resource {
public:
    monotonic_buffer_resource() = default;
    explicit monotonic_buffer_resource(std::size_t initialSize) : nextSize(initialSize ? initialSize : 1024) {}
    // The caller keeps ownership of the buffer: it never joins the chunk list, so release does not
    // free it. A 256-byte buffer sets the first chunk from the heap to 512 bytes, or more if a
    // request needs it.
    monotonic_buffer_resource(void* buffer, std::size_t size) : current(static_cast<std::byte*>(buffer)), left(size) {
        nextSize = size ? size * 2 : 1024;
    }
    monotonic_buffer_resource(const monotonic_buffer_resource&) = delete;
    monotonic_buffer_resource& operator=(const monotonic_buffer_resource&) = delete;
    ~monotonic_buffer_resource() override { release(); }

    // Frees memory without running destructors, so objects living in it must be finished with
    // first. The next allocation afterwards starts a new chunk.
    void release() {
        while (chunks) {
            // The link lives inside the chunk, so it is read before the chunk is freed.
            Chunk* next = chunks->next;
            ::operator delete(static_cast<void*>(chunks));
            chunks = next;
        }
        current = nullptr;
        left = 0;
    }

private:
    // Header at the start of each heap chunk; the usable bytes follow it.
    struct Chunk {
        Chunk* next;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        void* p = current;
        // When the request fits, std::align moves p up to the boundary and takes the padding off
        // left; otherwise it changes neither. With p at address 1004, left 100 and 16 bytes
        // aligned to 8, p becomes 1008 and left 96, then 80 after the request is taken.
        if (!p || !std::align(alignment, bytes, p, left)) {
            // Adding the alignment leaves room for the worst padding, so the second std::align
            // succeeds. With 8-byte pointers, a first request of 100 bytes aligned to 8 gets a
            // 1024-byte chunk; a following one of 3000 gets 3016, and nextSize becomes 6032. What
            // remained of the previous chunk is not used again.
            const std::size_t size = std::max(nextSize, bytes + alignment + sizeof(Chunk));
            auto* chunk = static_cast<Chunk*>(::operator new(size));
            chunk->next = chunks;
            chunks = chunk;
            current = reinterpret_cast<std::byte*>(chunk + 1);
            left = size - sizeof(Chunk);
            nextSize = size * 2;
            p = current;
            std::align(alignment, bytes, p, left);
        }
        current = static_cast<std::byte*>(p) + bytes;
        left -= bytes;
        return p;
    }
    // Single blocks are not reclaimed, so a growing vector leaves its old storage behind until
    // release; reserving ahead avoids that.
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

    std::byte* current = nullptr;
    std::size_t left = 0;
    std::size_t nextSize = 1024;
    Chunk* chunks = nullptr;
};

template <class T>
class polymorphic_allocator {
public:
    using value_type = T;

    polymorphic_allocator() noexcept : source(get_default_resource()) {}
    // Implicit, so a container can be constructed directly from a resource pointer.
    polymorphic_allocator(memory_resource* r) noexcept : source(r) {}
    template <class U>
    polymorphic_allocator(const polymorphic_allocator<U>& other) noexcept : source(other.resource()) {}

    T* allocate(std::size_t n) { return static_cast<T*>(source->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, std::size_t n) { source->deallocate(p, n * sizeof(T), alignof(T)); }
    memory_resource* resource() const noexcept { return source; }

    // A copied container goes to the default resource instead of sharing its source's, so the copy
    // does not depend on the lifetime of a monotonic buffer.
    polymorphic_allocator select_on_container_copy_construction() const { return polymorphic_allocator(); }

    template <class U>
    friend bool operator==(const polymorphic_allocator& a, const polymorphic_allocator<U>& b) noexcept {
        // Equal means that memory from one allocator may be freed through the other, which
        // containers check before taking over storage.
        return a.resource() == b.resource() || a.resource()->is_equal(*b.resource());
    }

private:
    memory_resource* source;
};

template <class T>
using vector = std::vector<T, polymorphic_allocator<T>>;

} // namespace std::pmr
#endif
