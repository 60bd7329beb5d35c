// Turns a segment into a quad on the screen that reaches TotalHalfWidth pixels beyond it on every side.

layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;

uniform vec4 WindowInfo; // Width, height, and their reciprocals.
uniform float _FilterWidth, TotalHalfWidth;
uniform float NearPlaneZ; // Not above 0: no clipping.

// The dot product of each with (x, y, 1) is a pixel's scaled distance from one border, positive inside.
flat out vec3 BorderLines[4];
#ifdef STIPPLE
flat out vec2 NormalizedLineDir;
flat out vec2 BasePoint;
#endif

// False when nothing of the segment is left.
bool clipToNearPlane(inout vec4 start, inout vec4 end) {
    bool startInFront = start.z > -NearPlaneZ;
    bool endInFront = end.z > -NearPlaneZ;
    if (startInFront == endInFront)
        return startInFront;
    vec4 crossing = mix(start, end, (-NearPlaneZ - start.z) / (end.z - start.z));
    if (startInFront)
        end = crossing;
    else
        start = crossing;
    return true;
}

// Pixels in x and y, and the normalised depth.
vec3 toScreen(vec4 clip) {
    vec3 device = clip.xyz / clip.w;
    return vec3((device.xy * 0.5 + 0.5) * WindowInfo.xy, device.z);
}

vec3 border(vec2 inward, vec2 endPoint) {
    return vec3(inward, TotalHalfWidth - dot(endPoint, inward)) * _FilterWidth;
}

void main() {
    vec4 clipStart = gl_in[0].gl_Position;
    vec4 clipEnd = gl_in[1].gl_Position;
    if (NearPlaneZ > 0.0 && !clipToNearPlane(clipStart, clipEnd))
        return;
    vec3 start = toScreen(clipStart);
    vec3 end = toScreen(clipEnd);
    if (start.xy == end.xy)
        return;
    vec2 along = normalize(end.xy - start.xy);
    vec2 across = vec2(-along.y, along.x);

    for (int corner = 0; corner < 4; ++corner) {
        vec3 point = corner < 2 ? start : end;
        point.xy += ((corner < 2 ? -along : along) + (corner % 2 == 0 ? -across : across)) * TotalHalfWidth;
        gl_Position = vec4(2.0 * point.xy * WindowInfo.zw - 1.0, point.z, 1.0);
        BorderLines[0] = border(across, start.xy);
        BorderLines[1] = border(-across, end.xy);
        BorderLines[2] = border(along, start.xy);
        BorderLines[3] = border(-along, end.xy);
#ifdef STIPPLE
        NormalizedLineDir = along;
        BasePoint = start.xy - along * TotalHalfWidth;
#endif
        EmitVertex();
    }
    EndPrimitive();
}
