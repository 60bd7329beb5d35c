#include "point_lighting.glsl"

uniform float specularShiness;

vec3 specularLight(Lighting lighting) {
    float alignment = dot(towardsEye(), normalize(reflect(lightDirection, surfaceNormal())));
    bool shines = !lighting.edges && incidence(lighting) > 0.0 && alignment > 0.0;
    return shines ? lightColor.rgb * pow(alignment, specularShiness) : vec3(0.0);
}

vec3 lightPoint(Lighting lighting) {
    return lighting.enabled ? diffuseLight(lighting) + specularLight(lighting) : surfaceColour().rgb;
}
