/*
 * Walks the object trees of the live scenes and turns each visible, non-empty label that overlaps
 * the screen into a line of text and size, which can then be written as JSON.
 */
#include "app/ScreenTexts.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/render/LiveScenes.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>

namespace App {

namespace {

void Visit(Engine::GameObject& object, float width, float height, float perPoint, std::vector<ScreenTexts::Line>& out) {
    // Returning here skips the whole subtree, so checking each object's own flag is enough on the
    // way down.
    if (!object.ActiveSelf() || object.IsPendingDestroy()) return;
    auto* label = object.GetComponent<Engine::TextLabel>();
    auto* rect = object.GetComponent<Engine::RectTransform>();
    // The two alphas multiply, so a zero in either hides the text, while one halfway through a
    // fade still counts.
    if (label && rect && !label->Text().empty() && label->Alpha() * Engine::CanvasGroup::AlphaAt(object) > 0) {
        const auto c = rect->WorldCorners();
        // Opposite corners; min and max keep the box ordered when a negative scale mirrors it.
        const float left = std::min(c[0].x, c[2].x), right = std::max(c[0].x, c[2].x);
        const float bottom = std::min(c[0].y, c[2].y), top = std::max(c[0].y, c[2].y);
        // Touching an edge is not enough: at width 1080, a left side of 1080 is dropped and 1079
        // kept.
        if (right > 0 && left < width && top > 0 && bottom < height)
            out.push_back(
                {label->Text(), label->FontSize() * std::fabs(object.GetTransform().LossyScale().y) / perPoint});
    }
    for (auto& child : object.Children()) Visit(*child, width, height, perPoint, out);
}

} // namespace

std::vector<ScreenTexts::Line> ScreenTexts::Take(Engine::Runtime& runtime) {
    std::vector<Line> lines;
    const float width = static_cast<float>(runtime.Platform().ScreenWidth());
    const float height = static_cast<float>(runtime.Platform().ScreenHeight());
    // Divides scaled font sizes: size 40 at scale 0.5 with 2 pixels per point gives 10 points.
    const float perPoint = Engine::Application::PixelsPerPoint();
    Engine::ForEachLiveRoot(runtime, [&](Engine::GameObject& root) { Visit(root, width, height, perPoint, lines); });
    return lines;
}

nlohmann::json ScreenTexts::ToJson(const std::vector<Line>& lines) {
    nlohmann::json list = nlohmann::json::array();
    for (const Line& line : lines) list.push_back({{"text", line.text}, {"points", line.points}});
    return list;
}

} // namespace App
