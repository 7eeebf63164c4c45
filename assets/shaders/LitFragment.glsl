#version 300 es
// One key light, a sky-to-ground ambient, a soft highlight and a rim.
precision mediump float;
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uLightDirection; // towards the light
uniform vec3 uCameraPosition;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uCameraPosition - vWorld);
    float diffuse = max(dot(n, uLightDirection), 0.0);
    vec3 ambient = mix(vec3(0.34, 0.31, 0.40), vec3(0.58, 0.60, 0.70), 0.5 + 0.5 * n.y);
    vec3 halfway = normalize(uLightDirection + toEye);
    float highlight = pow(max(dot(n, halfway), 0.0), 40.0) * 0.18;
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.12;
    vec3 lit = uColor.rgb * (ambient + diffuse * vec3(0.62, 0.60, 0.56)) + vec3(highlight + rim) + uEmission;
    fragColor = vec4(lit, uColor.a);
}
