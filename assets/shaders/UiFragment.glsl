#version 300 es
// Shapes drawn from a uv in [0, 1] over the whole rectangle, one program per MODE (a software GL
// runs every branch of a shader, so each shape gets only its own code):
// 0 flat, 1 rounded rectangle (shaded from uColor at the top to uColor2 at the bottom, its edge
// softened over uSoftness pixels for shadows), 2 ellipse, 3 alpha texture (text, icons),
// 4 transition wipe, 5 vertical gradient (uColor at the top, uColor2 at the bottom), 6 layered
// text (fill, outline and shadow channels: uColor over uColor2 over uColor3).
precision mediump float;
in vec2 vUv;
uniform vec4 uColor;
uniform vec4 uColor2;
uniform vec4 uColor3;
uniform vec2 uSize;     // the rectangle in pixels
uniform float uRadius;  // corner radius in pixels
uniform float uSoftness; // rounded rectangle: how many pixels its edge fades over
uniform float uProgress; // wipe: 0 uncovered ... 1 fully covered
uniform sampler2D uTexture;
out vec4 fragColor;

float Edge(float distance, float softness) {
    float w = max(max(fwidth(distance), softness), 0.0001);
    return clamp(0.5 - distance / w, 0.0, 1.0);
}

void main() {
    vec4 color = uColor;
#if MODE == 1
    vec2 p = (vUv - 0.5) * uSize;
    vec2 q = abs(p) - (uSize * 0.5 - vec2(uRadius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
    color = mix(uColor2, uColor, vUv.y);
    // A soft edge fades out toward the rectangle's border, so a shadow ends where its quad does.
    color.a *= Edge(d + uSoftness * 0.5, uSoftness);
#elif MODE == 2
    vec2 p = (vUv - 0.5) * 2.0;
    float d = (length(p) - 1.0) * min(uSize.x, uSize.y) * 0.5;
    color.a *= Edge(d, 0.0);
#elif MODE == 3
    color.a *= texture(uTexture, vUv).r;
#elif MODE == 4
    // Diamonds grow cell by cell from the top-left corner; every cell is full at 1.
    vec2 pixel = vUv * uSize;
    float cell = 56.0;
    vec2 local = (fract(pixel / cell) - 0.5) * 2.0;
    vec2 cellCentre = (floor(pixel / cell) + 0.5) * cell / uSize;
    float order = clamp(cellCentre.x * 0.45 + (1.0 - cellCentre.y) * 0.55, 0.0, 1.0);
    float grow = clamp(uProgress * 3.0 - order * 2.0, 0.0, 1.0);
    float d = (abs(local.x) + abs(local.y) - grow * 2.02) * cell * 0.5;
    color.rgb = mix(uColor2.rgb, uColor.rgb, vUv.y);
    color.a *= grow >= 1.0 ? 1.0 : Edge(d, 0.0) * step(0.0001, grow);
    if (color.a <= 0.002) discard;
#elif MODE == 5
    color = mix(uColor2, uColor, vUv.y);
#elif MODE == 6
    vec3 t = texture(uTexture, vUv).rgb;
    float shadow = uColor3.a * t.b, outline = uColor2.a * t.g, fill = uColor.a * t.r;
    // Each layer over the ones below it.
    float under = shadow * (1.0 - outline);
    float a = outline + under;
    vec3 rgb = a > 0.0 ? (uColor2.rgb * outline + uColor3.rgb * under) / a : uColor.rgb;
    float top = a * (1.0 - fill);
    color.a = fill + top;
    color.rgb = color.a > 0.0 ? (uColor.rgb * fill + rgb * top) / color.a : uColor.rgb;
#endif
    fragColor = color;
}
