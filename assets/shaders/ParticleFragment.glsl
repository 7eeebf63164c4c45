#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec2 p = gl_PointCoord * 2.0 - 1.0;
    float glow = clamp(1.0 - dot(p, p), 0.0, 1.0);
    fragColor = vec4(vColor.rgb * glow * glow * vColor.a, 1.0);
}
