// Lights the points of a deferred target that holds meshes too; those keep their colour.

uniform sampler2D tex0; // Colour.
uniform sampler2D tex1; // Normal, not encoded.
uniform sampler2D tex2; // Depth.
uniform sampler2D tex3; // Material; white marks a point.
uniform vec3 lightDirection, lightColor;
uniform int useLighting, edgeShader, useSkyBox;

varying vec2 uv;

void main() {
    bool isPoint = all(greaterThan(texture2D(tex3, uv).rgb, vec3(0.99)));
    float factor = 1.0;
    if (isPoint && useLighting == 1) {
        factor = max(0.0, dot(abs(lightDirection), texture2D(tex1, uv).xyz));
        if (edgeShader == 1)
            factor = 1.0 - factor;
    }
    bool isBackground = texture2D(tex2, uv).r == 1.0 && useSkyBox == 0;
    gl_FragColor = isBackground ? gl_Color : vec4(texture2D(tex0, uv).rgb * factor * lightColor, 1.0);
}
