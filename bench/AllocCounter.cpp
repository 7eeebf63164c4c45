#include "AllocCounter.h"

#include <cstdlib>
#include <new>

// Every heap allocation of the program is counted where the C library's allocator is entered: the
// malloc family is replaced by wrappers around glibc's (or emscripten's dlmalloc's) own entry points,
// so C code (SQLite) counts as C++ does, and operator new goes through malloc and counts once. Under
// AddressSanitizer, which supplies the malloc family itself, only operator new is counted.

#if defined(__SANITIZE_ADDRESS__)
#define BREV_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREV_COUNT_MALLOC 0
#endif
#endif
#ifndef BREV_COUNT_MALLOC
#define BREV_COUNT_MALLOC 1
#endif

namespace {
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> frees{0};

void CountAllocation() { allocations.fetch_add(1, std::memory_order_relaxed); }
void CountFree(void* p) {
    if (p) frees.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

namespace BenchSupport {
std::uint64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }
std::uint64_t FreeCount() { return frees.load(std::memory_order_relaxed); }
bool CountsMalloc() { return BREV_COUNT_MALLOC != 0; }
} // namespace BenchSupport

#if BREV_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
#ifdef __EMSCRIPTEN__
void* emscripten_builtin_memalign(std::size_t, std::size_t);
#define BREV_LIBC_MEMALIGN emscripten_builtin_memalign
#else
void* __libc_memalign(std::size_t, std::size_t);
#define BREV_LIBC_MEMALIGN __libc_memalign
#endif

void* malloc(std::size_t size) {
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    CountAllocation();
    return __libc_calloc(count, size);
}
// A reallocation counts as an allocation (it may move the block), a shrink to nothing as a free.
void* realloc(void* p, std::size_t size) {
    if (p && size == 0) CountFree(p);
    else CountAllocation();
    return __libc_realloc(p, size);
}
void free(void* p) {
    CountFree(p);
    __libc_free(p);
}
void* memalign(std::size_t align, std::size_t size) {
    CountAllocation();
    return BREV_LIBC_MEMALIGN(align, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) {
    CountAllocation();
    return BREV_LIBC_MEMALIGN(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return 22; // EINVAL
    CountAllocation();
    void* p = BREV_LIBC_MEMALIGN(align, size);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
} // extern "C"
#endif

void* operator new(std::size_t size) {
#if !BREV_COUNT_MALLOC
    CountAllocation();
#endif
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
#if !BREV_COUNT_MALLOC
    CountAllocation();
#endif
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
void operator delete(void* p) noexcept {
#if !BREV_COUNT_MALLOC
    CountFree(p);
#endif
    std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ::operator delete(p); }
