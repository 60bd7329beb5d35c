// Fades a line's quad towards its four borders.

uniform float LineSmooth; // The share of the colour that is missing at distance 1 from a border.
uniform vec4 LineColor;

flat in vec3 BorderLines[4];
out vec4 FragColor;

float coverage(float inside) {
    return 1.0 - pow(LineSmooth, inside * inside);
}

void shadeLine() {
    vec3 pixel = vec3(gl_FragCoord.xy, 1.0);
    float fromSides = min(dot(pixel, BorderLines[0]), dot(pixel, BorderLines[1]));
    float fromEnds = min(dot(pixel, BorderLines[2]), dot(pixel, BorderLines[3]));
    if (fromSides < 0.0 || fromEnds < 0.0)
        discard;
    FragColor = vec4(LineColor.rgb, LineColor.a * coverage(fromSides) * coverage(fromEnds));
}
