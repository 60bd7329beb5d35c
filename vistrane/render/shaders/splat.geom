#version 150 compatibility

// Turns a point into the quad around the ellipse as which a small disc at right angles to its normal is seen.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

const float PROBE_LENGTH = 0.05;

uniform vec2 viewportSize;

in vec4 splatColour[], splatNormal[], splatEncodedNormal[];
in float splatSize[];

flat out vec4 colour, normal, material;
out vec2 onDisc;

vec3 unitOrZero(vec3 v) {
    return length(v) > 0.0 ? normalize(v) : v;
}

vec2 project(vec3 inEye) {
    vec4 clip = gl_ProjectionMatrix * vec4(inEye, 1.0);
    return clip.xy / clip.w;
}

// The disc keeps its full width at right angles to both its normal and the line of sight.
vec2 majorAxis(vec3 inEye, vec3 normalInEye) {
    vec3 across = unitOrZero(cross(normalInEye, inEye));
    vec2 onScreen = project(inEye + PROBE_LENGTH * across) - project(inEye);
    return length(onScreen) > 0.0 ? normalize(onScreen) : vec2(1.0, 0.0);
}

// No component stays below one, so that a disc seen edge-on does not vanish.
vec2 toDevice(vec2 axis) {
    vec2 signs = vec2(axis.x < 0.0 ? -1.0 : 1.0, axis.y < 0.0 ? -1.0 : 1.0);
    return signs * max(abs(axis) * splatSize[0], 1.0) / viewportSize;
}

void main() {
    vec4 world = gl_in[0].gl_Position;
    vec3 inEye = (gl_ModelViewMatrix * world).xyz;
    vec4 clip = gl_ModelViewProjectionMatrix * world;
    vec3 centre = clip.xyz / clip.w;
    if (splatSize[0] < 0.0 || abs(centre.z) > 1.0 || length(inEye) == 0.0)
        return;

    vec3 normalInEye = unitOrZero(mat3(gl_ModelViewMatrix) * splatNormal[0].xyz);
    float facing = abs(dot(normalInEye, normalize(inEye)));
    vec2 direction = majorAxis(inEye, normalInEye);
    vec2 major = toDevice(direction);
    vec2 minor = toDevice(vec2(-direction.y, direction.x) * facing);

    for (int corner = 0; corner < 4; ++corner) {
        onDisc = vec2(corner < 2 ? 1.0 : -1.0, corner % 2 == 0 ? 1.0 : -1.0);
        colour = splatColour[0];
        normal = splatEncodedNormal[0];
        material = world;
        gl_Position = vec4(centre.xy + onDisc.x * major + onDisc.y * minor, centre.z, 1.0);
        EmitVertex();
    }
}
