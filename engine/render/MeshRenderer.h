#pragma once

#include "engine/core/Component.h"
#include "engine/render/Material.h"

#include <memory>
#include <optional>
#include <vector>

namespace Engine {

// The built-in meshes (their sizes are the gles MeshLibrary's). A SoftDisc is not lit: it is drawn
// in its colour with an alpha that fades from the middle to nothing at the rim, over whatever lies
// under it (a blob shadow on the ground, a glow on a floor).
enum class MeshKind { Box, Cylinder, Sphere, Plane, RoundedBox, SoftDisc };

// Draws one built-in mesh with one material per sub-mesh. Property blocks override material
// properties for this renderer only: one for the whole renderer and one per material index.
class MeshRenderer : public Cloneable<MeshRenderer> {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(MeshKind kind, std::vector<std::shared_ptr<Material>> materials = {})
        : kind(kind), sharedMaterials(std::move(materials)) {}

    MeshKind Kind() const { return kind; }
    void SetKind(MeshKind value) { kind = value; }

    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return sharedMaterials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> value) { sharedMaterials = std::move(value); }
    // The first material, or null.
    Material* SharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials.front().get(); }

    void SetPropertyBlock(const MaterialPropertyBlock& block) { rendererBlock = block; }
    // Throws std::out_of_range for an index without a material.
    void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex);
    bool HasPropertyBlock() const { return rendererBlock.has_value(); }
    bool HasPropertyBlock(int materialIndex) const;
    // The block in effect for the whole renderer or for one material; empty when none was set.
    void GetPropertyBlock(MaterialPropertyBlock& out) const;
    void GetPropertyBlock(MaterialPropertyBlock& out, int materialIndex) const;

    // What gets drawn: the material's block, else the renderer's block, else the material itself.
    Color EffectiveColor(int materialIndex, std::string_view property) const;
    float EffectiveFloat(int materialIndex, std::string_view property) const;

    bool Visible() const { return visible; }
    void SetVisible(bool value) { visible = value; }

private:
    // Where EffectiveColor and EffectiveFloat look first: the material's block, else the renderer's; null for none.
    const MaterialPropertyBlock* BlockInEffect(int materialIndex) const;
    // Null for an index without a material.
    const Material* MaterialAt(int materialIndex) const;

    MeshKind kind = MeshKind::Box;
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    std::optional<MaterialPropertyBlock> rendererBlock;
    std::vector<std::optional<MaterialPropertyBlock>> materialBlocks;
    bool visible = true;
};

} // namespace Engine
