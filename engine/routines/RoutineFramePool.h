#pragma once

#include <cstddef>

// Where routine frames live. A frame is allocated when its coroutine function is called, before any
// scheduler sees it, and routines run on one thread, so the freed frames are kept per thread.
// Ownership: a block belongs to the frame built in it; destroying the frame hands the block back to
// the cache of the thread that destroys it. No block refers to a scheduler or a builder, so a frame
// may outlive both and may be destroyed while the scheduler that stepped it is on the stack.
// Frames up to kLargestPooled bytes are rounded up to a multiple of kSizeStep and reused by size;
// larger ones, and every frame freed after its thread's cache was drained at thread exit, go straight
// to the heap. The cache holds at most as many blocks of a size as were alive at once.
namespace Engine::RoutineFramePool {

inline constexpr std::size_t kSizeStep = 16;
inline constexpr std::size_t kLargestPooled = 2048;

void* Allocate(std::size_t size);
void Free(void* block, std::size_t size) noexcept;

} // namespace Engine::RoutineFramePool
