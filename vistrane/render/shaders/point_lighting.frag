#include "point_lighting.glsl"

vec3 lightPoint(Lighting lighting) {
    return lighting.enabled ? diffuseLight(lighting) : surfaceColour().rgb * lightColor.rgb;
}
