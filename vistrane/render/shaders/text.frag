uniform sampler2D tex;
uniform vec4 textColor;
uniform float brightnessUniform;

varying vec2 uv;

void main() {
    // Dark text takes its coverage from the strength of the background, bright text from that of the glyphs.
    vec4 texel = texture2D(tex, uv);
    float coverage = mix(1.0 - max(texel.r, texel.a), texel.g, brightnessUniform);
    gl_FragColor = vec4(textColor.rgb, textColor.a * coverage);
}
