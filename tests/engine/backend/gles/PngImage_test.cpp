/*
 * Saves generated pictures as PNG and loads them back to compare size and pixels, then gives the
 * loader damaged copies of a good file and checks that the error names the damage. The copies are
 * cut or altered at fixed byte offsets, so they depend on the chunk layout that Save writes.
 */
#include "engine/backend/gles/PngImage.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Engine::PngImage;

// The factors differ by axis and channel, so mixed-up rows, columns or channels show in the bytes:
// (1, 0) gives 37, 138, 239 and (0, 1) starts with 11.
PngImage Pattern(int w, int h, int channels) {
    PngImage image{w, h, channels, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                image.pixels.push_back(static_cast<std::uint8_t>((x * 37 + y * 11 + c * 101) & 0xFF));
    return image;
}

TEST(PngImage, RoundTripsRgbAndRgba) {
    TestSupport::TempFolder folder;
    for (int channels : {3, 4}) {
        PngImage image = Pattern(33, 17, channels);
        auto file = folder.Path() / ("p" + std::to_string(channels) + ".png");
        image.Save(file);
        PngImage back = PngImage::Load(file);
        EXPECT_EQ(back.width, 33);
        EXPECT_EQ(back.height, 17);
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.pixels, image.pixels);
    }
}

TEST(PngImage, DamagedFilesFailWithTheReason) {
    TestSupport::TempFolder folder;
    auto file = folder.Path() / "shot.png";
    Pattern(8, 8, 3).Save(file);
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto write = [&](const std::string& content) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    };
    // The signature takes 8 bytes and the IHDR chunk 25, so the next chunk starts at 33. Forty
    // bytes leave 7 of it, less than its 8-byte length and type; sixty end inside its data. Byte
    // 40 is the last of its type, which the checksum covers.
    struct Case {
        std::string content;
        const char* reason;
    } cases[] = {
        {"GIF89a", "not a PNG file"},
        {bytes.substr(0, 40), "truncated at byte 33"},
        {bytes.substr(0, 60), "runs past the end"},
        {[&] {
             std::string b = bytes;
             b[40] ^= 0x55;
             return b;
         }(),
         "checksum mismatch"},
    };
    for (const Case& c : cases) {
        write(c.content);
        try {
            PngImage::Load(file);
            ADD_FAILURE() << "no error for " << c.reason;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(PngImage::Load(folder.Path() / "missing.png"), std::runtime_error);
    // A 2 × 2 picture of 3 channels needs 12 bytes, not 3.
    EXPECT_THROW((PngImage{2, 2, 3, {1, 2, 3}}.Save(file)), std::runtime_error);
}

} // namespace
