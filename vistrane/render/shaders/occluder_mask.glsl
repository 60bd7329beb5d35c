uniform sampler2D tex;
varying vec2 uv;

bool isHole() {
    return texture2D(tex, uv).r < 0.5;
}
