/*
 * Checks that text with inline sprite tags is split into runs of text and sprites in reading
 * order, and that a label keeps its runs in step with its text. The parser and the label are used
 * on their own, without an engine harness.
 */
#include "engine/ui/RichText.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

namespace {

using Engine::TextRun;
using Kind = Engine::TextRun::Kind;

TEST(RichText, SpriteTagsInEveryWrittenForm) {
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    // A sprite run carries the index from its tag and an empty text, a text run the index 0. An
    // empty text gives no run at all.
    const std::vector<Case> cases = {
        {"<sprite index=0>12", {{Kind::Sprite, "", 0}, {Kind::Text, "12", 0}}},
        {"<sprite index=\"0\"/>1234567890123", {{Kind::Sprite, "", 0}, {Kind::Text, "1234567890123", 0}}},
        {"a<sprite index=\"3\">b", {{Kind::Text, "a", 0}, {Kind::Sprite, "", 3}, {Kind::Text, "b", 0}}},
        {"<sprite=2/>", {{Kind::Sprite, "", 2}}},
        {"<sprite index=\"1\" />x<sprite index=4>",
         {{Kind::Sprite, "", 1}, {Kind::Text, "x", 0}, {Kind::Sprite, "", 4}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Engine::ParseRichText(c.text), c.runs) << c.text;
}

// Each of these comes back whole as one text run: a missing number, an unclosed quote, no space
// before the attribute, no closing bracket, another tag or another attribute.
TEST(RichText, MalformedTagsStayLiteral) {
    for (const char* text :
         {"<sprite index=>", "<sprite index=\"0>", "<spriteindex=0>", "<sprite index=0", "<b>0</b>", "<sprite name=x>"})
        EXPECT_EQ(Engine::ParseRichText(text), (std::vector<TextRun>{{Kind::Text, text, 0}})) << text;
}

TEST(TextLabel, RunsFollowTheTextAndAnUnchangedTextKeepsItsVersion) {
    Engine::TextLabel label;
    label.SetText("<sprite index=0>5");
    ASSERT_EQ(label.Runs().size(), 2u);
    auto version = label.Version();
    label.SetText("<sprite index=0>5");
    // Setting an equal text again does not count as a change, so code that compares versions sees
    // nothing new.
    EXPECT_EQ(label.Version(), version);
    label.SetText("7");
    EXPECT_EQ(label.Runs(), (std::vector<TextRun>{{Kind::Text, "7", 0}}));
    EXPECT_EQ(Engine::StripSpriteTags("<sprite index=\"0\"/>42"), "42");
}

} // namespace
