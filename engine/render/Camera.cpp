/*
 * Picks the main camera and converts between screen pixels and world space. ViewOffset turns a
 * pixel into a camera-space offset, which the ray and world-point conversions place with the
 * transform; WorldToScreenPoint runs the same scaling backwards. Both directions share HalfHeight
 * and Aspect, so a change to one must be matched in the other. Screen size is read on each call,
 * not stored.
 */
#include "engine/render/Camera.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/render/LiveScenes.h"

#include <cmath>

namespace Engine {

namespace {
constexpr float DegToRad = 3.14159265358979f / 180.0f;
}

Camera* Camera::Main() {
    Runtime* runtime = Runtime::TryCurrent();
    if (!runtime) return nullptr;
    Camera* found = nullptr;
    ForEachLiveRoot(*runtime, [&](GameObject& root) {
        // The walk cannot be broken off, so later roots are skipped here; the first match stands.
        if (found) return;
        std::vector<Camera*> cameras;
        root.GetComponentsInChildren<Camera>(cameras);
        for (Camera* c : cameras)
            if (c->mainCamera) {
                found = c;
                return;
            }
    });
    return found;
}

int Camera::PixelWidth() const { return Application::ScreenWidth(); }
int Camera::PixelHeight() const { return Application::ScreenHeight(); }

float Camera::Aspect() const {
    int h = PixelHeight();
    return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.0f;
}

float Camera::HalfHeight(float aspect) const {
    float half = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * DegToRad);
    // Half the width is half * aspect, so this keeps it fixed: with reference 1.5 and aspect 0.75,
    // a half of 5 becomes 10, and 10 * 0.75 equals 5 * 1.5.
    if (referenceAspect > 0 && aspect > 0 && aspect < referenceAspect) half *= referenceAspect / aspect;
    return half;
}

Vector3 Camera::ViewOffset(Vector3 screenPoint) const {
    float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
    // Maps 0..w to -1..1; a screen without width gives the centre.
    float nx = w > 0 ? screenPoint.x / w * 2 - 1 : 0;
    float ny = h > 0 ? screenPoint.y / h * 2 - 1 : 0;
    float halfHeight = HalfHeight(Aspect());
    return {nx * halfHeight * Aspect(), ny * halfHeight, orthographic ? 0.0f : 1.0f};
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    const Transform& t = GetTransform();
    Quaternion rotation = t.Rotation();
    Vector3 offset = ViewOffset(screenPoint);
    if (orthographic) {
        Vector3 origin = t.Position() + rotation * Vector3{offset.x, offset.y, nearClipPlane};
        return {origin, (rotation * Vector3::Forward()).Normalized()};
    }
    Vector3 direction = (rotation * offset).Normalized();
    // Uses the unnormalized offset: its z is 1, so the scaled point lies exactly on the near
    // plane, even off-centre.
    return {t.Position() + rotation * (offset * nearClipPlane), direction};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
    const Transform& t = GetTransform();
    Vector3 offset = ViewOffset(screenPoint);
    Vector3 local = orthographic ? Vector3{offset.x, offset.y, screenPoint.z} : offset * screenPoint.z;
    return t.Position() + t.Rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    const Transform& t = GetTransform();
    Vector3 local = t.Rotation().Inverse() * (worldPoint - t.Position());
    float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
    float halfHeight = HalfHeight(Aspect());
    float depth = orthographic ? 1.0f : local.z;
    // Keeps the divisions below finite for a point level with the camera.
    if (depth == 0) depth = 1e-6f;
    float nx = local.x / (depth * halfHeight * Aspect());
    float ny = local.y / (depth * halfHeight);
    return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h, local.z};
}

} // namespace Engine
