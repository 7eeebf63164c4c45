#version 300 es
// Meshes, lit and fogged per vertex: one key light, a sky-to-ground ambient, a soft highlight, a
// rim, and the haze. The built-in meshes are fine enough for it (the plane is a grid for the haze),
// and a software GL then shades each pixel with a copy: a haze worked out per pixel doubles the
// frame's cost there.
// A posed model is one draw: each vertex names its part (aPart), whose placement, colour and light
// are the part's entry in the arrays; every other mesh leaves aPart at 0 and sets entry 0.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aPart;
const int MaxParts = 24; // MeshLibrary::MaxPosedParts
uniform mat4 uModel[MaxParts];
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix[MaxParts];
uniform vec4 uColor[MaxParts];
uniform vec3 uEmission[MaxParts];
uniform vec3 uLightDirection; // towards the light
uniform vec3 uCameraPosition;
uniform vec4 uFog; // the fog's share at a world point: dot(uFog.xyz, point) + uFog.w, clamped
uniform vec3 uFogColor;
out vec4 vColor;
void main() {
    int part = int(aPart + 0.5);
    vec4 world = uModel[part] * vec4(aPosition, 1.0);
    vec3 n = normalize(uNormalMatrix[part] * aNormal);
    vec3 toEye = normalize(uCameraPosition - world.xyz);
    float diffuse = max(dot(n, uLightDirection), 0.0);
    vec3 ambient = mix(vec3(0.34, 0.31, 0.40), vec3(0.58, 0.60, 0.70), 0.5 + 0.5 * n.y);
    float h = max(dot(n, normalize(uLightDirection + toEye)), 0.0);
    float h4 = (h * h) * (h * h);
    float h8 = h4 * h4;
    float highlight = h8 * h8 * h8 * h8 * h8 * 0.18; // h^40
    float edge = 1.0 - max(dot(n, toEye), 0.0);
    float rim = edge * edge * edge * 0.12;
    vec4 color = uColor[part];
    vec3 lit = color.rgb * (ambient + diffuse * vec3(0.62, 0.60, 0.56)) + vec3(highlight + rim) + uEmission[part];
    float fog = clamp(dot(uFog.xyz, world.xyz) + uFog.w, 0.0, 1.0);
    vColor = vec4(mix(lit, uFogColor, fog), color.a);
    gl_Position = uViewProjection * world;
}
