#include "engine/core/NameHash.h"

#include <gtest/gtest.h>

namespace {

// Published FNV-1a vectors: a value that differs is a different hash, and particle seeds would no
// longer match between the builds.
TEST(NameHash, IsThe32BitFnv1aOfTheNamesBytes) {
    EXPECT_EQ(Engine::NameHash(""), 0x811c9dc5u);
    EXPECT_EQ(Engine::NameHash("a"), 0xe40c292cu);
    EXPECT_EQ(Engine::NameHash("foobar"), 0xbf9cf968u);
    EXPECT_EQ(Engine::NameHash("\xff"), 0x7a0b824eu); // bytes above 127 count as unsigned
}

} // namespace
