uniform sampler2D tex;

varying vec2 uv;

void main() {
    gl_FragDepth = texture2D(tex, uv).r;
    gl_FragColor = gl_Color;
}
