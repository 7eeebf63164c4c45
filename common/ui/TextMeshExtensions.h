#pragma once

#include "engine/render/TextMesh.h"

#include <optional>

namespace Assets::Common::Scripts::Extensions {

class TextMeshExtensions {
public:
    TextMeshExtensions() = delete;

    // Sets the given components of the text's colour; absent ones keep their value.
    static void ChangeColor(Engine::TextMesh& text, std::optional<float> r = {}, std::optional<float> g = {},
                            std::optional<float> b = {}, std::optional<float> a = {}) {
        const Engine::Color color = text.GetColor();
        text.SetColor({r.value_or(color.r), g.value_or(color.g), b.value_or(color.b), a.value_or(color.a)});
    }
};

} // namespace Assets::Common::Scripts::Extensions
