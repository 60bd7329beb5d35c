uniform sampler1D tex;

varying vec2 uv;

void main() {
    gl_FragColor = texture1D(tex, uv.s);
}
