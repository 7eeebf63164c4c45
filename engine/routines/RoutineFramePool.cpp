/*
 * Keeps freed blocks in per-thread free lists, one list per size class, so a later request of the
 * same class skips the heap. Free pushes onto the head that Allocate pops, so the block freed last
 * is reused first. The first pooled Free on a thread arms a destructor that empties the lists at
 * thread exit.
 */
#include "engine/routines/RoutineFramePool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BREV_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define BREV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define BREV_POISON(p, n) ((void)(p), (void)(n))
#define BREV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Engine::RoutineFramePool {

namespace {

constexpr std::size_t kClasses = kLargestPooled / kSizeStep;

struct Node {
    Node* next;
};

// Trivially destructible, so it can still be read while the thread's other objects are destroyed.
struct Cache {
    Node* heads[kClasses];
    bool drainArmed; // the thread-exit drain below is registered
    bool closed;     // drained: blocks freed from now on go to the heap
};
constinit thread_local Cache cache{};

// Size 0 would wrap around here, so callers rule it out first. For 100 bytes the class is 99 / 16
// = 6 and its block is 7 * 16 = 112 bytes.
std::size_t ClassOf(std::size_t size) { return (size - 1) / kSizeStep; }
std::size_t BlockSize(std::size_t sizeClass) { return (sizeClass + 1) * kSizeStep; }

struct Drain {
    ~Drain() {
        cache.closed = true;
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (Node* node = cache.heads[c]) {
                BREV_UNPOISON(node, BlockSize(c));
                cache.heads[c] = node->next;
                ::operator delete(node);
            }
        }
    }
};

void ArmDrain() {
    static thread_local Drain drain;
    (void)drain;
    cache.drainArmed = true;
}

} // namespace

void* Allocate(std::size_t size) {
    if (size == 0 || size > kLargestPooled) return ::operator new(size);
    const std::size_t c = ClassOf(size);
    if (Node* node = cache.heads[c]) {
        BREV_UNPOISON(node, BlockSize(c));
        cache.heads[c] = node->next;
        return node;
    }
    // The full class size is requested, since a later frame of up to that size may reuse the
    // block.
    return ::operator new(BlockSize(c));
}

void Free(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size == 0 || size > kLargestPooled || cache.closed) {
        ::operator delete(block);
        return;
    }
    if (!cache.drainArmed) ArmDrain();
    const std::size_t c = ClassOf(size);
    Node* node = static_cast<Node*>(block);
    node->next = cache.heads[c];
    cache.heads[c] = node;
    // Comes after the link is written, because the link lies inside the poisoned bytes.
    BREV_POISON(node, BlockSize(c));
}

} // namespace Engine::RoutineFramePool
