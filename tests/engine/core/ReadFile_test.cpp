/*
 * Writes files of known content into a temporary folder and checks that reading gives back the
 * same bytes, an empty string for an empty file and no value for a missing path or a folder.
 */
#include "engine/core/ReadFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ReadFile, GivesEveryByteOrNothingForWhatIsNotAReadableFile) {
    TestSupport::TempFolder temp;
    const auto file = temp.Path() / "bytes";
    std::string bytes(40000, '\0'); // more than one chunk, NULs and all
    // Seven is odd, so the pattern runs through all 256 byte values.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    EXPECT_EQ(Engine::ReadFile(file), bytes);

    std::fclose(std::fopen((temp.Path() / "empty").c_str(), "wb"));
    EXPECT_EQ(Engine::ReadFile(temp.Path() / "empty"), std::string());
    EXPECT_EQ(Engine::ReadFile(temp.Path() / "missing"), std::nullopt);
    EXPECT_EQ(Engine::ReadFile(temp.Path()), std::nullopt) << "a folder";
}

} // namespace
