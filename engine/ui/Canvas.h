#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Platform.h"
#include "engine/ui/SpriteLook.h"

#include <memory>

namespace Engine {

class RectTransform;

// The root of an interface drawn over the screen. A root canvas (no canvas above it, on a root
// object or under plain, unscaled ones) covers the screen: its object sits at the screen's centre
// scaled by scaleFactor, so world units under it are screen pixels and its rectangle (when it has
// one) is the screen in canvas units. Canvases draw in ascending sortingOrder, equal orders in
// scene order; a nested canvas draws with its parent's.
//
// A root canvas fits itself to the screen after every frame's updates (and the hit test and the
// renderer fit it before they look); when the screen changes size, the rectangles below it keep
// their offsets from their anchors (RectTransform::Resize): an element anchored to the bottom edge
// follows that edge.
class Canvas : public Cloneable<Canvas> {
public:
    int sortingOrder = 0;
    // Screen pixels per canvas unit. With a reference resolution it follows the screen.
    float scaleFactor = 1;
    // How the sprites under this canvas are drawn; none: every sprite has the default look.
    std::shared_ptr<const SpriteLookTable> spriteLooks;
    // The size the interface is laid out for, in canvas units: scaleFactor then fits it inside
    // every screen (the smaller of the two ratios), so it shows whole at any window size. On a
    // screen wider than tall a portrait reference counts turned (1080 × 1920 as 1920 × 1080), so
    // the interface keeps its size in the hand when a phone is turned. Zero
    // (the default): scaleFactor stays as set. Both setters fit a root canvas to the current
    // screen at once, so the elements made after them are placed on the rectangles they keep.
    void SetReferenceResolution(Vector2 size);
    Vector2 ReferenceResolution() const { return referenceResolution; }
    // A child rectangle the canvas keeps over the part of the screen nothing else draws over: the
    // whole canvas but the reserved insets (Application::ReservedInsets). What is anchored to its
    // edges stays clear of a notch, rounded corners, a phone's gesture bar or an ad banner. Its
    // anchors, size and position are the canvas's to set. Null: none.
    void SetSafeArea(RectTransform* rect);
    RectTransform* SafeArea() const { return safeArea; }

    // Places a root canvas over a screen of this size, with `insets` pixels along its edges
    // reserved; the hit test and the renderer call it. Repeated with the same screen, insets and
    // scale it changes nothing: the canvas's transform and rectangle are its own to set.
    void FitToScreen(int screenWidth, int screenHeight, ScreenInsets insets);
    bool IsRootCanvas() const;

    Vector2 WorldToScreenPoint(Vector3 world) const { return {world.x, world.y}; }
    Vector3 ScreenToWorldPoint(Vector2 screen) const { return {screen.x, screen.y, 0}; }

    void RemapReferences(const ObjectMap& map) override;

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    void FitToCurrentScreen();
    void FitSafeArea(ScreenInsets units);

    Vector2 referenceResolution{};
    RectTransform* safeArea = nullptr;
    // What the last fit was for; a fit for the same is skipped.
    struct Fit {
        int width = -1, height = -1;
        ScreenInsets insets{-1, -1, -1, -1};
        float scale = -1;
        bool operator==(const Fit&) const = default;
    };
    Fit lastFit;
};

} // namespace Engine
