// Reads back what a deferred target holds at this pixel.

uniform sampler2D tex0; // Colour.
uniform sampler2D tex1; // Encoded normal.
uniform sampler2D tex2; // Material.
uniform sampler2D tex3; // Depth.
uniform mat4 invMat;    // The inverse of projection times model-view.
uniform vec4 lightColor;

varying vec2 uv;

vec4 surfaceColour() {
    return texture2D(tex0, uv);
}

vec3 surfaceNormal() {
    return normalize(2.0 * texture2D(tex1, uv).xyz - 1.0);
}

float surfaceDepth() {
    return texture2D(tex3, uv).r;
}

vec3 surfacePosition() {
    vec4 world = invMat * vec4(2.0 * vec3(uv, surfaceDepth()) - 1.0, 1.0);
    return world.xyz / world.w;
}

vec4 litFrom(vec3 towardsLight) {
    return surfaceColour() * max(0.0, dot(towardsLight, surfaceNormal())) * lightColor;
}
