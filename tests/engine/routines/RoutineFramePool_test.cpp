/*
 * Checks that a freed block is handed out again for the same size but not for a larger one.
 */
#include "engine/routines/RoutineFramePool.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace Pool = Engine::RoutineFramePool;

TEST(RoutineFramePool, AFreedBlockServesLaterFramesOfItsSizeClassAndNoLargerOne) {
    // The sizes include the smallest, the largest pooled, and both sides of a class boundary.
    for (std::size_t size :
         {std::size_t{1}, Pool::kSizeStep, Pool::kSizeStep + 1, std::size_t{100}, Pool::kLargestPooled}) {
        void* first = Pool::Allocate(size);
        Pool::Free(first, size);
        void* again = Pool::Allocate(size);
        EXPECT_EQ(again, first) << size;
        // Whole frames are written: the sanitizer build catches a block smaller than asked for.
        std::memset(again, 0xAB, size);
        Pool::Free(again, size);
        // One step more always falls outside the class of the block just freed, so getting that
        // block back would mean it is too small.
        const std::size_t larger = size + Pool::kSizeStep;
        void* other = Pool::Allocate(larger);
        EXPECT_NE(other, again) << size;
        std::memset(other, 0xCD, larger);
        Pool::Free(other, larger);
    }
}

} // namespace
