#version 300 es
// Sparks as round points whose size shrinks with distance.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aSize;
uniform mat4 uViewProjection;
uniform float uPointScale; // pixels per world unit at unit depth
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
    gl_PointSize = clamp(aSize * uPointScale / max(gl_Position.w, 0.01), 1.0, 96.0);
}
