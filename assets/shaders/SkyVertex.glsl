#version 300 es
// The sky behind everything: a band from the horizon's row (uHorizon, in clip y) to the top of the
// view, coloured from the horizon's colour to the zenith's.
layout(location = 0) in vec2 aCorner; // x in clip space, y 0 at the horizon and 1 at the top
uniform float uHorizon;
uniform vec3 uHorizonColor;
uniform vec3 uZenithColor;
out vec4 vColor;
void main() {
    vColor = vec4(mix(uHorizonColor, uZenithColor, aCorner.y), 1.0);
    gl_Position = vec4(aCorner.x, mix(uHorizon, 1.0, aCorner.y), 1.0, 1.0);
}
