#pragma once

#include "engine/render/Color.h"
#include "engine/render/PropertyList.h"

#include <string>
#include <string_view>
#include <utility>

namespace Engine {

// Named colour and float properties; shared by every renderer or image that points at it.
class Material {
public:
    // What draws it is the mesh kind or the interface element it is on, not the material.
    explicit Material(std::string name = "Material") : name(std::move(name)) {}

    const std::string& GetName() const { return name; }

    void SetColor(std::string_view property, Color value);
    // White for a property never set.
    Color GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    // 0 for a property never set.
    float GetFloat(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

private:
    std::string name;
    PropertyList<Color> colors;
    PropertyList<float> floats;
};

// Per-renderer overrides laid over a material without changing it.
class MaterialPropertyBlock {
public:
    void SetColor(std::string_view property, Color value);
    void SetFloat(std::string_view property, float value);
    const Color* FindColor(std::string_view property) const;
    const float* FindFloat(std::string_view property) const;
    bool IsEmpty() const { return colors.Empty() && floats.Empty(); }
    void Clear() {
        colors.Clear();
        floats.Clear();
    }

private:
    PropertyList<Color> colors;
    PropertyList<float> floats;
};

} // namespace Engine
