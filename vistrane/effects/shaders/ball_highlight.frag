#version 130

// A glossy ball into the first target, and its ID into the second.

const vec3 AMBIENT = vec3(0.02);

uniform vec4 ID, MirrorBallColor, SpecColor;
uniform float Alpha, SpecCoef, SpecExpon, GlossyMax, GlossyMin, GlossyDrop;
uniform vec3 LightVec; // Its length scales the light.

smooth in vec3 normalW;
smooth in vec3 viewW;
out vec4 FragColor[2];

float highlight(vec3 normal, vec3 towardsEye, float incidence) {
    if (incidence <= 0.0)
        return 0.0;
    vec3 halfway = normalize(towardsEye + LightVec);
    float specular = pow(max(dot(halfway, normal), 0.0), SpecExpon) * incidence;
    float gloss = mix(GlossyDrop, 1.0, smoothstep(GlossyMin, GlossyMax, specular));
    return specular * SpecCoef * gloss;
}

void main() {
    vec3 normal = normalize(normalW);
    vec3 towardsEye = normalize(viewW);
    if (dot(normal, towardsEye) < 0.0)
        discard;
    float incidence = dot(LightVec, normal);
    vec3 colour = abs(incidence) * MirrorBallColor.rgb + highlight(normal, towardsEye, incidence) * SpecColor.rgb;
    FragColor[0] = vec4(colour + AMBIENT, Alpha);
    FragColor[1] = ID;
}
