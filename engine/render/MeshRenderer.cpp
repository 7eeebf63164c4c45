#include "engine/render/MeshRenderer.h"

#include <stdexcept>
#include <string>

namespace Engine {

void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
    if (materialIndex < 0 || static_cast<std::size_t>(materialIndex) >= sharedMaterials.size())
        throw std::out_of_range("Renderer has no material at index " + std::to_string(materialIndex));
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
    if (HasPropertyBlock(materialIndex)) out = *materialBlocks[static_cast<std::size_t>(materialIndex)];
    else out.Clear();
}

Color MeshRenderer::EffectiveColor(int materialIndex, std::string_view property) const {
    if (HasPropertyBlock(materialIndex)) {
        if (const Color* c = materialBlocks[static_cast<std::size_t>(materialIndex)]->FindColor(property)) return *c;
    } else if (rendererBlock) {
        if (const Color* c = rendererBlock->FindColor(property)) return *c;
    }
    if (materialIndex >= 0 && static_cast<std::size_t>(materialIndex) < sharedMaterials.size() &&
        sharedMaterials[static_cast<std::size_t>(materialIndex)])
        return sharedMaterials[static_cast<std::size_t>(materialIndex)]->GetColor(property);
    return Color::White();
}

float MeshRenderer::EffectiveFloat(int materialIndex, std::string_view property) const {
    if (HasPropertyBlock(materialIndex)) {
        if (const float* f = materialBlocks[static_cast<std::size_t>(materialIndex)]->FindFloat(property)) return *f;
    } else if (rendererBlock) {
        if (const float* f = rendererBlock->FindFloat(property)) return *f;
    }
    if (materialIndex >= 0 && static_cast<std::size_t>(materialIndex) < sharedMaterials.size() &&
        sharedMaterials[static_cast<std::size_t>(materialIndex)])
        return sharedMaterials[static_cast<std::size_t>(materialIndex)]->GetFloat(property);
    return 0.0f;
}

} // namespace Engine
