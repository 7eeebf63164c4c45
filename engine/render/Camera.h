#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Ray.h"

namespace Engine {

// A view into the scene looking along its transform's forward (+z) with +y up. Screen points are
// pixels with the origin at the bottom-left; their z is the distance in front of the camera.
class Camera : public Cloneable<Camera> {
public:
    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5; // half the view height in world units
    bool mainCamera = true;     // candidates for Main()
    // The narrowest aspect (width / height) the view is composed for; 0: none. On a narrower screen
    // the view keeps the width it has at this aspect and shows more above and below (the vertical
    // field widens); on a wider one the vertical field stays and more shows at the sides.
    float referenceAspect = 0;

    // The first active camera marked main: persistent scene first, then the active scene. Null if none.
    static Camera* Main();

    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;
    // Half the view's height at unit depth (perspective) or in world units (orthographic) on a
    // screen of this aspect; the renderer and the screen conversions use the same.
    float HalfHeight(float aspect) const;

    // From the near plane through the screen point; the direction is unit length.
    Ray ScreenPointToRay(Vector3 screenPoint) const;
    // The world point at screenPoint.z in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
    // Pixels, with z the distance in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;

private:
    // Camera-space offset at unit depth for a screen point (perspective), or the plane offset (ortho).
    Vector3 ViewOffset(Vector3 screenPoint) const;
};

} // namespace Engine
