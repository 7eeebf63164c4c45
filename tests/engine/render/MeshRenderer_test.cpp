/*
 * Checks which value a renderer ends up using when a property may come from a block or from a
 * material. Blocks are set either for one material index or for the whole renderer, and lookups
 * fall back to the shared material when no block supplies the value. The second test repeats the
 * read, change and write cycle on one block object to check that reuse leaves nothing behind.
 */
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

TEST(MeshRenderer, PropertyBlocksOverrideWithoutTouchingTheSharedMaterial) {
    auto body = std::make_shared<Material>("Body");
    auto face = std::make_shared<Material>("Face");
    face->SetColor("_BaseColor", Color::Red());
    face->SetFloat("Shift", 2);
    MeshRenderer a(MeshKind::Cylinder, {body, face});
    MeshRenderer b(MeshKind::Cylinder, {body, face});

    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color::Green());
    // The index limits the block to the second material, so index 0 still gives white, the colour
    // returned when nothing has set one.
    a.SetPropertyBlock(block, 1);
    EXPECT_EQ(a.EffectiveColor(1, "_BaseColor"), Color::Green());
    EXPECT_EQ(a.EffectiveColor(0, "_BaseColor"), Color::White());
    EXPECT_EQ(b.EffectiveColor(1, "_BaseColor"), Color::Red());
    EXPECT_EQ(face->GetColor("_BaseColor"), Color::Red());
    // A material block without the property falls through to the material, not the renderer block.
    EXPECT_FLOAT_EQ(a.EffectiveFloat(1, "Shift"), 2);

    MaterialPropertyBlock whole;
    whole.SetColor("_BaseColor", Color::Blue());
    // Without an index the block covers every material of the renderer.
    b.SetPropertyBlock(whole);
    EXPECT_EQ(b.EffectiveColor(0, "_BaseColor"), Color::Blue());
    EXPECT_EQ(b.EffectiveColor(1, "_BaseColor"), Color::Blue());

    // Two materials allow the indices 0 and 1 only.
    EXPECT_THROW(a.SetPropertyBlock(block, 2), std::out_of_range);
    MaterialPropertyBlock read;
    a.GetPropertyBlock(read, 0);
    EXPECT_TRUE(read.IsEmpty());
}

// A block read out, changed and written back each frame reuses its entries: what a shorter block
// left behind must not show through, and what is set again must read back.
TEST(MeshRenderer, ABlockWrittenOverByAShorterOneHoldsOnlyItsOwnProperties) {
    MeshRenderer renderer(MeshKind::Box, {std::make_shared<Material>("Body")});
    MaterialPropertyBlock wave, look;
    wave.SetColor("_BaseColor", Color::Blue());
    for (int frame = 0; frame < 3; ++frame) {
        renderer.SetPropertyBlock(wave);
        // Reading replaces all that look held. From the second frame on it still has the glow of
        // the previous pass, which wave lacks, so the glow must be gone.
        renderer.GetPropertyBlock(look);
        EXPECT_EQ(look.FindColor("_EmissionColor"), nullptr) << "frame " << frame;
        ASSERT_NE(look.FindColor("_BaseColor"), nullptr);
        EXPECT_EQ(*look.FindColor("_BaseColor"), Color::Blue());
        // The colour differs in each frame, so a value left from an earlier pass would not compare
        // equal.
        const Color glow{0.1f * static_cast<float>(frame + 1), 0, 0, 1};
        look.SetColor("_EmissionColor", glow);
        look.SetFloat("_AVeryLongPropertyNameIndeed", static_cast<float>(frame));
        renderer.SetPropertyBlock(look);
        EXPECT_EQ(renderer.EffectiveColor(0, "_EmissionColor"), glow);
        EXPECT_FLOAT_EQ(renderer.EffectiveFloat(0, "_AVeryLongPropertyNameIndeed"), static_cast<float>(frame));
    }
    look.Clear();
    EXPECT_TRUE(look.IsEmpty());
    EXPECT_EQ(look.FindColor("_BaseColor"), nullptr);
    MaterialPropertyBlock moved = std::move(look);
    EXPECT_TRUE(moved.IsEmpty());
}

} // namespace
