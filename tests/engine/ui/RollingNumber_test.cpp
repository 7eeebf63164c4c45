/*
 * Checks how a counter finds the number at the end of a label's text and rolls its shown value
 * towards it. Show sets the text and runs one frame, in which the component picks up the change;
 * the tests then step further frames and watch Shown and Rolling.
 */
#include "support/EngineHarness.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RollingNumber.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

using namespace Engine;

TEST(RollingNumber, FindsTheNumberThatEndsTheText) {
    struct Case {
        std::string_view text;
        bool found;
        std::size_t at;
        std::uint64_t value;
    };
    // Only digits that end the text count, and leading zeros belong to the number: x0042 starts at
    // 1 and has the value 42. The twenty digits of the last case are refused although they would
    // still fit in 64 unsigned bits.
    const Case cases[] = {{"12", true, 0, 12},
                          {"Place 7", true, 6, 7},
                          {"x0042", true, 1, 42},
                          {"7 players", false, 0, 0},
                          {"", false, 0, 0},
                          {"1234567890123", true, 0, 1234567890123},
                          {"12345678901234567890", false, 0, 0}};
    for (const Case& c : cases) {
        // Preset to 99 so that an output left unwritten on success shows up. Neither is checked
        // when no number is found.
        std::size_t at = 99;
        std::uint64_t value = 99;
        EXPECT_EQ(RollingNumber::TrailingNumber(c.text, at, value), c.found) << c.text;
        if (!c.found) continue;
        EXPECT_EQ(at, c.at) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// A label with a roll of 0.5 s at 60 frames a second.
class Roll : public ::testing::Test {
protected:
    Roll() {
        GameObject& o = harness.runtime.ActiveScene().CreateObject("Counter");
        label = &o.AddComponent<TextLabel>();
        roll = &o.AddComponent<RollingNumber>();
        roll->seconds = 0.5f;
    }
    void Show(std::string_view text) {
        label->SetText(text);
        harness.Frames(1);
    }

    TestSupport::EngineHarness harness;
    TextLabel* label = nullptr;
    RollingNumber* roll = nullptr;
};

TEST_F(Roll, TheFirstValueShowsAtOnceALaterOneRollsThereAndStays) {
    Show("▶ 10");
    EXPECT_FALSE(roll->Rolling());
    EXPECT_EQ(roll->Shown(), 10);
    Show("▶ 12");
    EXPECT_TRUE(roll->Rolling());
    EXPECT_EQ(label->Text(), "▶ 12") << "the text itself changes at once";
    double last = roll->Shown();
    EXPECT_GE(last, 10);
    // Starts at 1 for the frame Show already ran; 0.5 s at 60 frames a second makes 30. The limit
    // of 100 keeps a roll that never ends from hanging the test.
    int frames = 1;
    for (; roll->Rolling() && frames < 100; ++frames) {
        harness.Frames(1);
        EXPECT_GE(roll->Shown(), last);
        last = roll->Shown();
    }
    EXPECT_NEAR(frames, 30, 1);
    EXPECT_EQ(roll->Shown(), 12);
    harness.Frames(5);
    EXPECT_FALSE(roll->Rolling());
}

TEST_F(Roll, ANewValueMidRollTurnsOnFromWhereTheWheelsStand) {
    Show("0");
    Show("100");
    harness.Frames(10);
    const double midway = roll->Shown();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 100);
    Show("200");
    // The tolerance leaves room for the one frame of movement that Show runs.
    EXPECT_NEAR(roll->Shown(), midway, 10) << "no jump back to 0 or ahead to 100";
    // 40 frames outlast a roll of 30, so the end value is exact.
    harness.Frames(40);
    EXPECT_EQ(roll->Shown(), 200);
    // Down works too, and a text without a number ends any roll.
    Show("150");
    EXPECT_TRUE(roll->Rolling());
    Show("none");
    EXPECT_FALSE(roll->Rolling());
}

} // namespace
