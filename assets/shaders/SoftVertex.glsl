#version 300 es
// Soft discs: unlit, their alpha falling off with the radius (0.5 at the rim) to nothing.
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform vec4 uColor;
out vec4 vColor;
void main() {
    float t = min(length(aPosition.xz) * 2.0, 1.0);
    float s = 1.0 - t * t;
    vColor = vec4(uColor.rgb, uColor.a * s * s);
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
