#pragma once

#include "engine/render/Material.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScreenWipe.h"
#include "engine/ui/Sprite.h"

#include <memory>
#include <optional>

namespace Engine {

// A sprite in a rectangle. A filled image shows only fillAmount of its sprite (left to right).
class Image : public Cloneable<Image, Graphic> {
public:
    enum class Type { Simple, Filled };

    const std::shared_ptr<const Sprite>& GetSprite() const { return sprite; }
    void SetSprite(std::shared_ptr<const Sprite> value) { sprite = std::move(value); }

    Type GetType() const { return type; }
    void SetType(Type value) { type = value; }
    float FillAmount() const { return fillAmount; }
    // Clamped to [0, 1].
    void SetFillAmount(float value);

    // The material the image is drawn with; null for the default one.
    Material* GetMaterial() const { return material.get(); }
    const std::shared_ptr<Material>& SharedMaterial() const { return material; }
    void SetMaterial(std::shared_ptr<Material> value) { material = std::move(value); }

    // Set: the image is drawn as this wipe, driven by its material, and shows no sprite.
    const std::optional<ScreenWipe>& Wipe() const { return wipe; }
    void SetWipe(ScreenWipe value) { wipe = std::move(value); }

private:
    std::shared_ptr<const Sprite> sprite;
    std::shared_ptr<Material> material;
    std::optional<ScreenWipe> wipe;
    Type type = Type::Simple;
    float fillAmount = 1;
};

} // namespace Engine
