#include "engine/render/Material.h"

namespace Engine {

namespace {

template <class T>
T* FindIn(std::vector<std::pair<std::string, T>>& list, std::string_view key) {
    for (auto& [k, v] : list)
        if (k == key) return &v;
    return nullptr;
}
template <class T>
const T* FindIn(const std::vector<std::pair<std::string, T>>& list, std::string_view key) {
    for (auto& [k, v] : list)
        if (k == key) return &v;
    return nullptr;
}
template <class T>
void Put(std::vector<std::pair<std::string, T>>& list, std::string_view key, T value) {
    if (T* slot = FindIn(list, key)) *slot = value;
    else list.emplace_back(std::string(key), value);
}

} // namespace

void Material::SetColor(std::string_view property, Color value) { Put(colors, property, value); }

Color Material::GetColor(std::string_view property) const {
    const Color* c = FindIn(colors, property);
    return c ? *c : Color::White();
}

void Material::SetFloat(std::string_view property, float value) { Put(floats, property, value); }

float Material::GetFloat(std::string_view property) const {
    const float* f = FindIn(floats, property);
    return f ? *f : 0.0f;
}

bool Material::HasProperty(std::string_view property) const {
    return FindIn(colors, property) || FindIn(floats, property);
}

void MaterialPropertyBlock::SetColor(std::string_view property, Color value) { Put(colors, property, value); }
void MaterialPropertyBlock::SetFloat(std::string_view property, float value) { Put(floats, property, value); }
const Color* MaterialPropertyBlock::FindColor(std::string_view property) const { return FindIn(colors, property); }
const float* MaterialPropertyBlock::FindFloat(std::string_view property) const { return FindIn(floats, property); }

} // namespace Engine
