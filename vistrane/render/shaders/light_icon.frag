uniform sampler2D tex;
const vec3 TRANSPARENT_KEY = vec3(0.0, 1.0, 1.0);

varying vec2 uv;

void main() {
    vec4 texel = texture2D(tex, uv);
    if (texel.rgb == TRANSPARENT_KEY)
        discard;
    gl_FragColor = texel * gl_Color;
}
