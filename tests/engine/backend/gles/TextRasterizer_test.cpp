/*
 * Renders short strings into coverage bitmaps with real font faces and judges the result by size,
 * by the count of strongly covered pixels, or by exact equality with another bitmap. Equality
 * serves where two renderings must match pixel for pixel, as with a character the face lacks and
 * U+FFFD. The fixture holds one rasterizer on the installed fonts and skips its tests when the
 * regular face is absent. The two plain tests at the end build their own rasterizer on unusable
 * folders, so they need no installed font.
 */
#include "engine/backend/gles/TextRasterizer.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Engine::TextRasterizer;

// Coverage above 128 counts as ink, so the faint edge pixels of a glyph do not.
int Inked(const TextRasterizer::Bitmap& b) {
    return static_cast<int>(
        std::count_if(b.coverage.begin(), b.coverage.end(), [](std::uint8_t c) { return c > 128; }));
}

// Inked pixels in a band of rows.
int InkedRows(const TextRasterizer::Bitmap& b, int from, int to) {
    int n = 0;
    // The range is half-open and rows lie one after another without padding: at width 10, pixel
    // (3, 2) is index 23. The caller must keep `to` within the height.
    for (int y = from; y < to; ++y)
        for (int x = 0; x < b.width; ++x) n += b.coverage[static_cast<std::size_t>(y * b.width + x)] > 128;
    return n;
}

class TextRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::filesystem::path(BREV_FONT_DIR) / TextRasterizer::RegularFace))
            GTEST_SKIP() << "DejaVu is not installed: scripts/deps.sh window";
    }
    // Built before SetUp runs, so also when the test is then skipped.
    TextRasterizer text{BREV_FONT_DIR};
};

TEST_F(TextRasterizerTest, LatinCyrillicAndSymbolsGetInkAndLinesStackDown) {
    TextRasterizer::Bitmap one, two, ru;
    ASSERT_TRUE(text.Render("Count 42", false, 32, 0, one));
    ASSERT_TRUE(text.Render("Смотреть ▶ ⚙", false, 32, 0, ru));
    EXPECT_GT(Inked(one), 100);
    EXPECT_GT(Inked(ru), 100);
    EXPECT_EQ(one.height, ru.height) << "one line is one line, whatever the script";
    EXPECT_EQ(one.coverage.size(), static_cast<std::size_t>(one.width * one.height));

    ASSERT_TRUE(text.Render("Count 42\nCount 42", false, 32, 0, two));
    EXPECT_GT(two.height, one.height * 3 / 2);
    EXPECT_EQ(two.width, one.width);
    EXPECT_GT(InkedRows(two, two.height / 2 + 2, two.height), 100) << "the second line is drawn";
}

TEST_F(TextRasterizerTest, WrapsAtSpacesWithinTheWidthButKeepsALongWordWhole) {
    TextRasterizer::Bitmap line, wrapped, word;
    ASSERT_TRUE(text.Render("one two three four", false, 24, 0, line));
    // The fourth argument is the wrapping width, and 0 means no limit. Half the unwrapped width
    // cannot hold the whole line, so at least one break is forced.
    ASSERT_TRUE(text.Render("one two three four", false, 24, line.width / 2, wrapped));
    EXPECT_LE(wrapped.width, line.width / 2);
    EXPECT_GT(wrapped.height, line.height);
    ASSERT_TRUE(text.Render("unbreakable", false, 24, 10, word));
    TextRasterizer::Bitmap same;
    ASSERT_TRUE(text.Render("unbreakable", false, 24, 0, same));
    EXPECT_EQ(word.height, same.height);
    EXPECT_EQ(word.width, same.width);
}

TEST_F(TextRasterizerTest, BoldInksMoreAndBadInputDrawsWhatItCan) {
    TextRasterizer::Bitmap regular, bold, broken;
    ASSERT_TRUE(text.Render("Settings", false, 40, 0, regular));
    ASSERT_TRUE(text.Render("Settings", true, 40, 0, bold));
    EXPECT_GT(Inked(bold), Inked(regular));
    // A stray continuation byte and a truncated sequence become replacement marks, not a crash.
    ASSERT_TRUE(text.Render("a\x80z\xE2\x96", false, 40, 0, broken));
    EXPECT_GT(Inked(broken), 0);
    // Nothing to draw, whether from empty text or a zero size, is reported as false.
    EXPECT_FALSE(text.Render("", false, 40, 0, broken));
    EXPECT_FALSE(text.Render("x", false, 0, 0, broken));
}

// The sizes are compared as well as the bytes, since a 2 by 6 and a 3 by 4 bitmap hold equally
// many.
bool SameBitmap(const TextRasterizer::Bitmap& a, const TextRasterizer::Bitmap& b) {
    return a.width == b.width && a.height == b.height && a.coverage == b.coverage;
}

TEST_F(TextRasterizerTest, ACharacterTheFaceLacksDrawsTheReplacementMark) {
    // DejaVu Sans has no CJK; the mark is U+FFFD's glyph, at its advance, in either face.
    for (bool bold : {false, true}) {
        TextRasterizer::Bitmap missing, mark, around, plain;
        ASSERT_TRUE(text.Render("\u4E2D", bold, 32, 0, missing));
        ASSERT_TRUE(text.Render("\uFFFD", bold, 32, 0, mark));
        // Without this check two blank bitmaps would pass as equal below.
        EXPECT_GT(Inked(missing), 20) << "bold " << bold;
        EXPECT_TRUE(SameBitmap(missing, mark)) << "bold " << bold;
        ASSERT_TRUE(text.Render("a\u4E2Db", bold, 32, 0, around));
        ASSERT_TRUE(text.Render("ab", bold, 32, 0, plain));
        // Half the mark's width is margin enough: if "ab" is 40 wide and the mark 20, the result
        // must exceed 50, which a dropped character would not reach.
        EXPECT_GT(around.width, plain.width + mark.width / 2) << "the mark takes its place in the line";
    }
}

#ifdef BREV_PAGE_FONT_DIR
// The page's subset faces: every text of the game draws exactly as with the window's full faces
// (pictures stay comparable), and what the subset leaves out shows the replacement mark.
TEST_F(TextRasterizerTest, ThePagesSubsetFacesDrawTheGamesTextsAsTheFullFacesDo) {
    TextRasterizer page{BREV_PAGE_FONT_DIR};
    std::vector<std::string> texts = {"0123456789 -+%:/", "Ann Zoë Łukasz Ţepeş Ğül Øyvind Ærø Đorđe",
                                      "\u25B6 \u2699 \u2715 \u00B7 \u00D7 \u2014", "Жанна Ёжик Їжак"};
    for (const char* language : {"English", "Russian"}) {
        std::ifstream file(std::filesystem::path(BREV_SOURCE_DIR) / "assets/Localization" /
                           (std::string(language) + ".json"));
        ASSERT_TRUE(file) << language;
        const nlohmann::json table = nlohmann::json::parse(file);
        // Only strings at the top level of the table are taken; other values are passed over.
        for (auto entry = table.begin(); entry != table.end(); ++entry)
            if (entry->is_string()) texts.push_back(entry->get<std::string>());
    }
    // Four texts are built in, so at least 17 must have come from the tables; this catches tables
    // that load but yield nearly nothing.
    ASSERT_GT(texts.size(), 20u);
    for (const std::string& t : texts)
        for (bool bold : {false, true}) {
            TextRasterizer::Bitmap full, subset;
            // Render returns false for empty text, so an empty entry in a table would end the test
            // here.
            ASSERT_TRUE(text.Render(t, bold, 28, 0, full));
            ASSERT_TRUE(page.Render(t, bold, 28, 0, subset));
            EXPECT_TRUE(SameBitmap(full, subset)) << t << (bold ? " (bold)" : "");
        }

    // Greek is in the full faces, not in the subset: a name in it is a row of marks, not a blank.
    TextRasterizer::Bitmap greek, marks;
    ASSERT_TRUE(page.Render("\u03A9\u03BB", false, 28, 0, greek));
    ASSERT_TRUE(page.Render("\uFFFD\uFFFD", false, 28, 0, marks));
    EXPECT_GT(Inked(greek), 20);
    EXPECT_TRUE(SameBitmap(greek, marks));
}
#endif

TEST(TextRasterizer, AMissingFontFolderDrawsNothing) {
    TextRasterizer text(std::filesystem::temp_directory_path() / "no-such-font-folder");
    TextRasterizer::Bitmap out;
    EXPECT_FALSE(text.Render("text", false, 20, 0, out));
    // The second call shows that a failed load is not mistaken for a loaded face later.
    EXPECT_FALSE(text.Render("again", false, 20, 0, out)) << "and keeps saying so";
}

TEST(TextRasterizer, FacesThatAreAFolderOrEmptyDrawNothing) {
    TestSupport::TempFolder temp;
    const auto& folder = temp.Path();
    // A folder bearing the face's file name exists as a path, so a mere existence check would
    // accept it.
    std::filesystem::create_directories(folder / TextRasterizer::RegularFace);
    // Opening the stream creates the file with no bytes, and the temporary closes at the end of
    // the statement, before the rasterizer is built.
    std::ofstream(folder / TextRasterizer::BoldFace).flush();
    TextRasterizer text(folder);
    TextRasterizer::Bitmap out;
    EXPECT_FALSE(text.Render("text", false, 20, 0, out)) << "a folder in the face's place";
    EXPECT_FALSE(text.Render("text", true, 20, 0, out)) << "an empty face";
}

} // namespace
