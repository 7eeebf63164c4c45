/*
 * Checks a display that shows a text as a row of slots, each a copy of a template with ten glyph
 * children of which at most one is active. The tests set a text, read back the digit and x
 * position of each slot, and run a frame so that replaced slots are gone. Child order follows the
 * text, with x falling from the first character to the last.
 */
#include "support/SceneFixture.h"

#include "game/components/Digits.h"
#include "game/components/DigitsContainer.h"

#include <cmath>
#include <vector>

namespace {

using Assets::Scripts::Components::Digits;
using Assets::Scripts::Components::DigitsContainer;

class DigitsContainerTest : public SceneTests::SceneFixture {
protected:
    DigitsContainerTest() {
        slotTemplate = Engine::GameObject::CreateTemplate("Digit");
        auto& slot = slotTemplate->AddComponent<Digits>();
        for (int d = 0; d < 10; ++d) slot.digits.push_back(&slotTemplate->CreateChild("Glyph" + std::to_string(d)));
        container = &Object("Score").AddComponent<DigitsContainer>();
        // The container points into the template and copies it for its slots, so the fixture has
        // to keep the template alive while SetDigits is in use.
        container->digitsPf = &slot;
    }

    struct Slot {
        int digit; // -1: no glyph shown
        float x;
    };
    // The slots of the display, skipping children already marked for destruction.
    std::vector<Slot> Slots() const {
        std::vector<Slot> out;
        auto& t = container->GetTransform();
        for (std::size_t i = 0; i < t.ChildCount(); ++i) {
            auto& child = t.GetChild(i).GetGameObject();
            if (child.IsPendingDestroy()) continue;
            auto* digits = child.GetComponent<Digits>();
            // Stays at -1 when no glyph is active, which is how a blank slot is reported.
            int shown = -1, activeCount = 0;
            for (std::size_t j = 0; j < digits->digits.size(); ++j)
                if (digits->digits[j]->ActiveSelf()) {
                    shown = static_cast<int>(j);
                    ++activeCount;
                }
            EXPECT_LE(activeCount, 1);
            // The glyphs are the copy's own, not the template's.
            EXPECT_EQ(digits->digits[0]->Parent(), &child);
            out.push_back({shown, t.GetChild(i).LocalPosition().x});
        }
        return out;
    }

    std::unique_ptr<Engine::GameObject> slotTemplate;
    DigitsContainer* container = nullptr;
};

TEST_F(DigitsContainerTest, SlotsAreLaidOutRightToLeftAroundTheCentre) {
    struct Case {
        const char* text;
        std::vector<Slot> slots;
    };
    // Neighbours stand 2 apart, but the row is not always centred on 0: 12 gives 0.8 and -1.2, a
    // middle of -0.2. Outer whitespace and a leading minus take no slot, nor does a space right
    // after the minus, while a space between digits keeps a slot without a glyph.
    const std::vector<Case> cases = {
        {"7", {{7, 0.0f}}},
        {"12", {{1, 0.8f}, {2, -1.2f}}},
        {"123", {{1, 2.0f}, {2, 0.0f}, {3, -2.0f}}},
        {"9876", {{9, 2.8f}, {8, 0.8f}, {7, -1.2f}, {6, -3.2f}}},
        {"-5", {{5, 0.0f}}},
        {"  42\t", {{4, 0.8f}, {2, -1.2f}}},
        {"1 234", {{1, 3.6f}, {-1, 1.6f}, {2, -0.4f}, {3, -2.4f}, {4, -4.4f}}},
        {"- 3", {{3, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        container->SetDigits(c.text);
        auto slots = Slots();
        // Fatal on a mismatch, because the loop below indexes both lists by k.
        ASSERT_EQ(slots.size(), c.slots.size());
        for (std::size_t k = 0; k < slots.size(); ++k) {
            EXPECT_EQ(slots[k].digit, c.slots[k].digit) << "slot " << k;
            EXPECT_NEAR(slots[k].x, c.slots[k].x, 1e-5f) << "slot " << k;
        }
        h.Frames(1); // the replaced slots go at the end of the frame
        EXPECT_EQ(container->GetTransform().ChildCount(), c.slots.size());
    }
}

TEST_F(DigitsContainerTest, TheSameTextRebuildsNothingAndAnEmptyTextClearsTheDisplay) {
    container->SetDigits("55");
    h.Frames(1);
    auto* first = &container->GetTransform().GetChild(0).GetGameObject();
    // Trimmed, this equals the text already shown, so the slots stay; the unchanged address of the
    // first child is the evidence.
    container->SetDigits(" 55 ");
    h.Frames(1);
    ASSERT_EQ(container->GetTransform().ChildCount(), 2u);
    EXPECT_EQ(&container->GetTransform().GetChild(0).GetGameObject(), first);
    EXPECT_EQ(container->OriginalText(), "55");

    // The minus is dropped and nothing remains to show.
    container->SetDigits("-");
    h.Frames(1);
    EXPECT_EQ(container->GetTransform().ChildCount(), 0u);
}

TEST_F(DigitsContainerTest, SetDigitShowsOneGlyphOrNone) {
    Digits& slot = *slotTemplate->GetComponent<Digits>();
    // From 0 to 9 the old glyph has to go off as the new one comes on. 10 and -1 match no index
    // and leave all ten off.
    for (int digit : {0, 9, 10, -1}) {
        slot.SetDigit(digit);
        for (int j = 0; j < 10; ++j) EXPECT_EQ(slot.digits[static_cast<std::size_t>(j)]->ActiveSelf(), j == digit);
    }
}

} // namespace
