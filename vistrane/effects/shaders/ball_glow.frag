#version 130

// A shell that is clear where it faces the eye and brightest at its silhouette.

uniform vec4 GlowColor;
uniform float GlowStrength;

smooth in vec3 normalW;
smooth in vec3 viewW;
out vec4 FragColor;

void main() {
    float facing = dot(normalize(normalW), normalize(viewW));
    if (facing < 0.0)
        discard;
    float edge = pow(max(1.0 - facing, 0.0), GlowStrength); // Rounding can take `facing` past 1.
    FragColor = vec4(edge * GlowColor.rgb, edge);
}
