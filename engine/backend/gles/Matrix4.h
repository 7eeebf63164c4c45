/*
 * Builds and combines the matrices that take scene coordinates to GL clip space. The factories
 * start from the identity and overwrite just the cells they need. Products read right to left: in
 * projection * view * world, the world matrix acts on the vertex first. NormalMatrix derives from
 * a world matrix what lighting needs.
 */
#pragma once

#include "engine/core/Math.h"

#include <array>
#include <cmath>

namespace Engine {

// Column-major 4×4 matrix, as GL takes it. Scene space is left-handed (+z forward); the view
// matrix flips z into GL's right-handed eye space.
struct Matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator()(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    float operator()(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
    const float* Data() const { return m.data(); }

    friend Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
        Matrix4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += a(row, k) * b(k, c);
                r(row, c) = s;
            }
        return r;
    }

    // Leaves out the bottom row and the divide by w, so it suits affine matrices and not a
    // perspective product.
    Vector3 TransformPoint(Vector3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    Vector3 TransformDirection(Vector3 d) const {
        return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
                m[2] * d.x + m[6] * d.y + m[10] * d.z};
    }

    void SetTranslation(Vector3 t) {
        (*this)(0, 3) = t.x;
        (*this)(1, 3) = t.y;
        (*this)(2, 3) = t.z;
    }

    static Matrix4 Translation(Vector3 t) {
        Matrix4 r;
        r.SetTranslation(t);
        return r;
    }
    static Matrix4 Scale(Vector3 s) {
        Matrix4 r;
        r(0, 0) = s.x;
        r(1, 1) = s.y;
        r(2, 2) = s.z;
        return r;
    }
    // Expects a unit quaternion. A quarter turn about y, (0, 0.707, 0, 0.707), gives r(0, 2) = 1
    // and r(2, 2) = 0: +z turns to +x.
    static Matrix4 Rotation(Quaternion q) {
        Matrix4 r;
        float x = q.x, y = q.y, z = q.z, w = q.w;
        r(0, 0) = 1 - 2 * (y * y + z * z);
        r(0, 1) = 2 * (x * y - z * w);
        r(0, 2) = 2 * (x * z + y * w);
        r(1, 0) = 2 * (x * y + z * w);
        r(1, 1) = 1 - 2 * (x * x + z * z);
        r(1, 2) = 2 * (y * z - x * w);
        r(2, 0) = 2 * (x * z - y * w);
        r(2, 1) = 2 * (y * z + x * w);
        r(2, 2) = 1 - 2 * (x * x + y * y);
        return r;
    }
    static Matrix4 TRS(Vector3 t, Quaternion q, Vector3 s) {
        Matrix4 r = Rotation(q);
        // Scaling the columns equals Rotation(q) * Scale(s), so the scale acts along the object's
        // own axes before it turns.
        for (int row = 0; row < 3; ++row) {
            r(row, 0) *= s.x;
            r(row, 1) *= s.y;
            r(row, 2) *= s.z;
        }
        r.SetTranslation(t);
        return r;
    }
    // The camera at `position` with `rotation` (no scale), into GL eye space.
    static Matrix4 View(Vector3 position, Quaternion rotation) {
        // Undoes the translation first, then the rotation. For an unrotated camera at z = -10 the
        // origin lands at z = 10, which the flip makes -10, in front of a GL eye.
        Matrix4 inverse = Rotation(rotation.Inverse()) * Translation(-position);
        return Scale({1, 1, -1}) * inverse;
    }
    static Matrix4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
        Matrix4 r;
        // Dividing by 360 instead of 180 also halves the angle; 90 degrees gives f = 1.
        float f = 1.0f / std::tan(fovYDegrees * 3.14159265358979f / 360.0f);
        r(0, 0) = f / aspect;
        r(1, 1) = f;
        // Eye z of -near ends at -1 and -far at 1 after the divide by w = -z. With near 1 and far
        // 3 the two cells are -2 and -3, so z = -3 gives 3 / 3 = 1.
        r(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
        r(2, 3) = 2 * farPlane * nearPlane / (nearPlane - farPlane);
        r(3, 2) = -1;
        r(3, 3) = 0;
        return r;
    }
    static Matrix4 Orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
        Matrix4 r;
        r(0, 0) = 2 / (right - left);
        r(1, 1) = 2 / (top - bottom);
        r(2, 2) = -2 / (farPlane - nearPlane);
        r(0, 3) = -(right + left) / (right - left);
        r(1, 3) = -(top + bottom) / (top - bottom);
        r(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
        return r;
    }

    // Inverse-transpose of the upper 3×3 (normals under non-uniform scale), column-major 3×3.
    std::array<float, 9> NormalMatrix() const {
        float a = (*this)(0, 0), b = (*this)(0, 1), c = (*this)(0, 2);
        float d = (*this)(1, 0), e = (*this)(1, 1), f = (*this)(1, 2);
        float g = (*this)(2, 0), h = (*this)(2, 1), i = (*this)(2, 2);
        float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
        float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
        float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
        float det = a * A + b * B + c * C;
        // A flattened matrix has no inverse; zero here gives zero normals instead of infinities. A
        // scale of (2, 1, 1) yields 0.5, 1, 1 on the diagonal, so transformed normals still need
        // normalising.
        float s = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
        // Cofactor matrix / det is the inverse-transpose; stored column-major.
        return {A * s, D * s, G * s, B * s, E * s, H * s, C * s, F * s, I * s};
    }
};

} // namespace Engine
