#pragma once

namespace Engine {
class RectTransform;
}

namespace Assets::Common::Scripts::Components {

// Lines up a container's children once, by their world sizes, and fits the container to them.
class ListItemFormatter {
public:
    // The container must outlive the formatter.
    explicit ListItemFormatter(Engine::RectTransform& container) : container(&container) {}

    // Top to bottom without gaps; the container's height becomes the sum of the heights.
    void FormatFromTop();
    // Left to right from initialPosition, `spacing` apart; the container's width becomes the sum
    // of the widths alone.
    void FormatFromLeft(float initialPosition, float spacing);

private:
    Engine::RectTransform* container;
};

} // namespace Assets::Common::Scripts::Components
