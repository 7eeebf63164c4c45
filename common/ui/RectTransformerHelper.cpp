/*
 * Measures rects and tests their visibility through their four world corners. The code takes the
 * corners in the order bottom left, top left, top right, bottom right, and its indices depend on
 * that. Both kinds of visibility test count the corners that pass and compare the count with 0 or
 * 4.
 */
#include "common/ui/RectTransformerHelper.h"

#include "engine/core/Application.h"

#include <cmath>

namespace Assets::Common::Scripts::Helpers {

namespace {

int CornersOnScreen(const Engine::RectTransform& rect, const Engine::Camera& camera) {
    const int width = Engine::Application::ScreenWidth();
    const int height = Engine::Application::ScreenHeight();
    int count = 0;
    for (const Engine::Vector3& corner : rect.WorldCorners()) {
        const Engine::Vector3 screen = camera.WorldToScreenPoint(corner);
        // The low edges are inclusive and the high ones exclusive: on a screen 1920 wide, x = 0
        // counts and x = 1920 does not.
        if (screen.x >= 0 && screen.x < static_cast<float>(width) && screen.y >= 0 &&
            screen.y < static_cast<float>(height))
            ++count;
    }
    return count;
}

int CornersInside(const Engine::RectTransform& rect, const Engine::RectTransform& border) {
    const auto b = border.WorldCorners();
    int count = 0;
    // A corner is held against the border's corners with inclusive comparisons, so one lying
    // exactly on the edge of an upright border counts as inside.
    for (const Engine::Vector3& c : rect.WorldCorners())
        if (c.x >= b[0].x && c.y >= b[0].y && c.x >= b[1].x && c.y <= b[1].y && c.x <= b[2].x && c.y <= b[2].y &&
            c.x <= b[3].x && c.y >= b[3].y)
            ++count;
    return count;
}

} // namespace

void RectTransformerHelper::DestroyAllChilds(const Engine::RectTransform& rect) {
    TransformerHelper::DestroyAllChilds(rect.GetTransform());
}

float RectTransformerHelper::GetWidth(const Engine::RectTransform& rect) {
    const auto corners = rect.WorldCorners();
    // The distance is taken along the world x axis from bottom left to bottom right; fabs keeps it
    // positive for a mirrored rect.
    return std::fabs(corners[0].x - corners[3].x);
}

float RectTransformerHelper::GetHeight(const Engine::RectTransform& rect) {
    const auto corners = rect.WorldCorners();
    // Corners 0 and 2 are diagonal, but only their y values enter, which gives the height of an
    // upright rect.
    return std::fabs(corners[0].y - corners[2].y);
}

Engine::Vector3 RectTransformerHelper::GetLeftTopCornerPosition(const Engine::RectTransform& rect) {
    return rect.WorldCorners()[1];
}

Engine::Vector3 RectTransformerHelper::GetRightTopCornerPosition(const Engine::RectTransform& rect) {
    return rect.WorldCorners()[2];
}

bool RectTransformerHelper::IsFullyVisibleFrom(const Engine::RectTransform& rect, const Engine::Camera& camera) {
    return CornersOnScreen(rect, camera) == 4;
}

bool RectTransformerHelper::IsVisibleFrom(const Engine::RectTransform& rect, const Engine::Camera& camera) {
    // One corner on screen is enough; nothing but the corners is looked at.
    return CornersOnScreen(rect, camera) > 0;
}

bool RectTransformerHelper::IsVisibleFrom(const Engine::RectTransform& rect, const Engine::RectTransform* border) {
    // Without a border the answer is false, not unrestricted visibility.
    return border != nullptr && CornersInside(rect, *border) > 0;
}

} // namespace Assets::Common::Scripts::Helpers
