uniform sampler2D tex0;
uniform int useCubeColors;

varying vec2 uv;
varying vec3 normal;

// A pale colour for each face of the cube.
vec3 faceTint() {
    vec3 size = abs(normal);
    if (size.x >= size.y && size.x >= size.z)
        return normal.x > 0.0 ? vec3(1.0, 0.5, 0.5) : vec3(1.0, 1.0, 0.5);
    if (size.z >= size.y)
        return normal.z > 0.0 ? vec3(1.0, 0.5, 1.0) : vec3(0.5, 0.5, 1.0);
    return normal.y > 0.0 ? vec3(0.5, 1.0, 1.0) : vec3(0.5, 1.0, 0.5);
}

void main() {
    gl_FragColor = texture2D(tex0, uv) * vec4(useCubeColors == 1 ? faceTint() : vec3(1.0), 1.0);
}
