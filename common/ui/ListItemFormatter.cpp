/*
 * Places a container's child rects one after another by their local positions, adding up their
 * sizes for the container's sizeDelta. The coordinate across the line and the depth stay as they
 * were.
 */
#include "common/ui/ListItemFormatter.h"

#include "common/ui/RectTransformerHelper.h"

namespace Assets::Common::Scripts::Components {

using Helpers::RectTransformerHelper;

namespace {

std::vector<Engine::RectTransform*> Items(const Engine::RectTransform& container) {
    auto items = RectTransformerHelper::GetChilds<Engine::RectTransform>(container, false);
    // Items awaiting destruction are dropped, or they would still take up room in the line.
    std::erase_if(items, [](Engine::RectTransform* item) { return item->GetGameObject().IsPendingDestroy(); });
    return items;
}

} // namespace

void ListItemFormatter::FormatFromTop() {
    float y = 0, sum = 0;
    for (Engine::RectTransform* item : Items(*container)) {
        Engine::Transform& transform = item->GetTransform();
        const Engine::Vector3 local = transform.LocalPosition();
        transform.SetLocalPosition({local.x, y, local.z});
        const float height = RectTransformerHelper::GetHeight(*item);
        sum += height;
        // Down is negative: heights 30 and 20 put the items at 0 and -30 and make the container 50
        // high.
        y -= height;
    }
    container->sizeDelta = {container->sizeDelta.x, sum};
}

void ListItemFormatter::FormatFromLeft(float initialPosition, float spacing) {
    float x = initialPosition, sum = 0;
    for (Engine::RectTransform* item : Items(*container)) {
        Engine::Transform& transform = item->GetTransform();
        const Engine::Vector3 local = transform.LocalPosition();
        transform.SetLocalPosition({x, local.y, local.z});
        const float width = RectTransformerHelper::GetWidth(*item);
        sum += width;
        // Starting at 10 with spacing 5, widths 40 and 60 land at 10 and 55, while the container
        // becomes 100 wide.
        x += width + spacing;
    }
    container->sizeDelta = {sum, container->sizeDelta.y};
}

} // namespace Assets::Common::Scripts::Components
