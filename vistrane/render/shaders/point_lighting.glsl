// The frame of the two programs that light points. Each defines lightPoint.

#include "deferred_surface.glsl"

const float AMBIENT = 0.4;
const int FADING_EDGES = 2;

uniform vec3 lightDirection, camPos;
uniform int useLighting, doubleSided, edgeLighting, edgeLightingMode;
uniform int useLighting2, doubleSided2, edgeLighting2, edgeLightingMode2;
uniform int transitionMode;
uniform float interpFactor4VS;
uniform vec4 screenDims, topColor, botColor;

struct Lighting {
    bool enabled;
    bool bothSides;
    bool edges;
    bool fading;
};

Lighting lightingFrom(int use, int twoSided, int edges, int edgeMode) {
    return Lighting(use == 1, twoSided == 1 || edges == 1, edges == 1, edges == 1 && edgeMode == FADING_EDGES);
}

vec3 towardsEye() {
    return normalize(camPos - surfacePosition());
}

float incidence(Lighting lighting) {
    float cosine = dot(-lightDirection, surfaceNormal());
    return lighting.bothSides ? abs(cosine) : cosine;
}

// Edge lighting turns the shading over, so that surfaces at a grazing angle are the bright ones.
vec3 diffuseLight(Lighting lighting) {
    float factor = max(AMBIENT, incidence(lighting));
    if (lighting.edges)
        factor = 1.0 - factor;
    if (lighting.fading)
        factor *= 1.0 - dot(towardsEye(), surfaceNormal());
    return surfaceColour().rgb * max(factor, 0.0) * lightColor.rgb;
}

vec3 lightPoint(Lighting lighting);

void main() {
    if (surfaceDepth() == 1.0) {
        gl_FragColor = mix(botColor, topColor, gl_FragCoord.y / screenDims.y);
        return;
    }
    vec3 colour = lightPoint(lightingFrom(useLighting, doubleSided, edgeLighting, edgeLightingMode));
    if (transitionMode != 0) {
        vec3 second = lightPoint(lightingFrom(useLighting2, doubleSided2, edgeLighting2, edgeLightingMode2));
        colour = mix(colour, second, interpFactor4VS);
    }
    gl_FragColor = vec4(colour, 1.0);
}
