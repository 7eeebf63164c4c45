/*
 * Resolves what a mesh is drawn with from three layers: a block per material index, a block for
 * the whole renderer, and the shared materials. The effective getters pick one block through
 * BlockInEffect, look the property up there and then fall back to the material, with white or 0 as
 * the last resort.
 */
#include "engine/render/MeshRenderer.h"

#include <stdexcept>
#include <string>

namespace Engine {

void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
    if (materialIndex < 0 || static_cast<std::size_t>(materialIndex) >= sharedMaterials.size())
        throw std::out_of_range("Renderer has no material at index " + std::to_string(materialIndex));
    // The block list grows only when an index is first given a block, so it can be shorter than
    // the material list; HasPropertyBlock therefore checks against its own size.
    if (materialBlocks.size() < sharedMaterials.size()) materialBlocks.resize(sharedMaterials.size());
    materialBlocks[static_cast<std::size_t>(materialIndex)] = block;
}

bool MeshRenderer::HasPropertyBlock(int materialIndex) const {
    return materialIndex >= 0 && static_cast<std::size_t>(materialIndex) < materialBlocks.size() &&
           materialBlocks[static_cast<std::size_t>(materialIndex)].has_value();
}

// Copied into `out`'s own storage: a block read and written back every frame allocates nothing.
void MeshRenderer::GetPropertyBlock(MaterialPropertyBlock& out) const {
    if (rendererBlock) out = *rendererBlock;
    else out.Clear();
}

void MeshRenderer::GetPropertyBlock(MaterialPropertyBlock& out, int materialIndex) const {
    // Reads the index's own block only; the renderer's block is no fallback here, unlike in
    // BlockInEffect.
    if (HasPropertyBlock(materialIndex)) out = *materialBlocks[static_cast<std::size_t>(materialIndex)];
    else out.Clear();
}

const MaterialPropertyBlock* MeshRenderer::BlockInEffect(int materialIndex) const {
    // A material's block replaces the renderer's block whole; the two are not merged. If only the
    // renderer's block sets a property, an index with its own block takes that property from the
    // material.
    if (HasPropertyBlock(materialIndex)) return &*materialBlocks[static_cast<std::size_t>(materialIndex)];
    return rendererBlock ? &*rendererBlock : nullptr;
}

const Material* MeshRenderer::MaterialAt(int materialIndex) const {
    if (materialIndex < 0 || static_cast<std::size_t>(materialIndex) >= sharedMaterials.size()) return nullptr;
    // Can also be null for a valid index whose slot holds no material.
    return sharedMaterials[static_cast<std::size_t>(materialIndex)].get();
}

Color MeshRenderer::EffectiveColor(int materialIndex, std::string_view property) const {
    if (const MaterialPropertyBlock* block = BlockInEffect(materialIndex))
        if (const Color* c = block->FindColor(property)) return *c;
    if (const Material* material = MaterialAt(materialIndex)) return material->GetColor(property);
    return Color::White();
}

float MeshRenderer::EffectiveFloat(int materialIndex, std::string_view property) const {
    if (const MaterialPropertyBlock* block = BlockInEffect(materialIndex))
        if (const float* f = block->FindFloat(property)) return *f;
    if (const Material* material = MaterialAt(materialIndex)) return material->GetFloat(property);
    return 0.0f;
}

} // namespace Engine
