/*
 * Stores colours and floats by name in two separate lists, so one name can hold a value in each.
 * Material answers a missing name with a default, while a property block answers with null.
 */
#include "engine/render/Material.h"

namespace Engine {

void Material::SetColor(std::string_view property, Color value) { colors.Put(property, value); }

Color Material::GetColor(std::string_view property) const {
    const Color* c = colors.Find(property);
    return c ? *c : Color::White();
}

void Material::SetFloat(std::string_view property, float value) { floats.Put(property, value); }

float Material::GetFloat(std::string_view property) const {
    const float* f = floats.Find(property);
    return f ? *f : 0.0f;
}

// Tells a stored white or 0 apart from the defaults the getters return.
bool Material::HasProperty(std::string_view property) const { return colors.Find(property) || floats.Find(property); }

void MaterialPropertyBlock::SetColor(std::string_view property, Color value) { colors.Put(property, value); }
void MaterialPropertyBlock::SetFloat(std::string_view property, float value) { floats.Put(property, value); }
// Null means no override, which lets the caller fall back to the material.
const Color* MaterialPropertyBlock::FindColor(std::string_view property) const { return colors.Find(property); }
const float* MaterialPropertyBlock::FindFloat(std::string_view property) const { return floats.Find(property); }

} // namespace Engine
