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
    a.SetPropertyBlock(block, 1);
    EXPECT_EQ(a.EffectiveColor(1, "_BaseColor"), Color::Green());
    EXPECT_EQ(a.EffectiveColor(0, "_BaseColor"), Color::White());
    EXPECT_EQ(b.EffectiveColor(1, "_BaseColor"), Color::Red());
    EXPECT_EQ(face->GetColor("_BaseColor"), Color::Red());
    // A material block without the property falls through to the material, not the renderer block.
    EXPECT_FLOAT_EQ(a.EffectiveFloat(1, "Shift"), 2);

    MaterialPropertyBlock whole;
    whole.SetColor("_BaseColor", Color::Blue());
    b.SetPropertyBlock(whole);
    EXPECT_EQ(b.EffectiveColor(0, "_BaseColor"), Color::Blue());
    EXPECT_EQ(b.EffectiveColor(1, "_BaseColor"), Color::Blue());

    EXPECT_THROW(a.SetPropertyBlock(block, 2), std::out_of_range);
    MaterialPropertyBlock read;
    a.GetPropertyBlock(read, 0);
    EXPECT_TRUE(read.IsEmpty());
}

} // namespace
