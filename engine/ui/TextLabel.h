#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextEffects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A text label on a canvas. Its text may carry inline sprite tags, drawn from its sprite asset.
class TextLabel : public Cloneable<TextLabel, Graphic> {
public:
    const std::string& Text() const { return text; }
    void SetText(std::string_view value);

    float FontSize() const { return fontSize; }
    void SetFontSize(float value) { fontSize = value; }
    const std::string& Font() const { return font; }
    void SetFont(std::string value) { font = std::move(value); }

    const TextEffects& Effects() const { return effects; }
    void SetEffects(const TextEffects& value) { effects = value; }

    const std::shared_ptr<const SpriteAsset>& GetSpriteAsset() const { return spriteAsset; }
    void SetSpriteAsset(std::shared_ptr<const SpriteAsset> value) { spriteAsset = std::move(value); }

    // The text split at sprite tags; parsed when first asked after a change.
    const std::vector<TextRun>& Runs() const;
    // How often the text actually changed; renderers re-layout when it moves.
    std::uint64_t Version() const { return version; }

private:
    std::string text;
    std::string font = "Default";
    float fontSize = 36;
    TextEffects effects;
    std::shared_ptr<const SpriteAsset> spriteAsset;
    std::uint64_t version = 0;
    mutable std::vector<TextRun> runs;
    mutable std::uint64_t parsedVersion = ~std::uint64_t{0};
};

} // namespace Engine
