#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <vector>

namespace Engine {
class RectTransform;
}

namespace Assets::Common::Scripts::Components {

// Stacks the active children of its rectangle from the top, `spacing` apart, whenever their
// number changes; optionally the rectangle's height follows them.
class VerticalAlignment : public Engine::Cloneable<VerticalAlignment> {
public:
    using OrderBy = std::function<std::vector<Engine::RectTransform*>(const std::vector<Engine::RectTransform*>&)>;

    explicit VerticalAlignment(float spacing = 0, bool updateWrapperSize = false)
        : spacing(spacing), updateWrapperSize(updateWrapperSize) {}
    // A copy keeps the scene settings and lays out its own children.
    VerticalAlignment(const VerticalAlignment& other);
    VerticalAlignment& operator=(const VerticalAlignment&) = delete;

    void UpdateChildPositions();

    const OrderBy& OrderByFunc() const { return orderByFunc; }
    void SetOrderByFunc(OrderBy value) { orderByFunc = std::move(value); }

    float Spacing() const { return spacing; }
    void SetSpacing(float value) { spacing = value; }
    bool UpdateWrapperSize() const { return updateWrapperSize; }
    void SetUpdateWrapperSize(bool value) { updateWrapperSize = value; }
    const std::vector<Engine::RectTransform*>& Childs() const { return childs; }

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    virtual void UpdateContentSize();

private:
    // Entries whose object is gone, dying, or no longer under the content.
    void DropDestroyed();

    Engine::RectTransform* content = nullptr;
    std::vector<Engine::RectTransform*> childs;
    float spacing;
    bool updateWrapperSize;
    OrderBy orderByFunc;
    std::vector<Engine::RectTransform*> collected; // reused every frame
};

} // namespace Assets::Common::Scripts::Components
