// A decoded scan point, and what every program that draws points does with it.

const float U8_TO_FLOAT = 1.0 / 255.0;
const int NORMAL_MATRIX_INDICES = 3;
const int NORMAL_TABLE_SIDE = 128;

uniform vec3 lowerLeftOffset;
uniform float rawPointScale;
uniform mat4 objectTransform;
uniform float pointSize;
uniform int hasNormals;
uniform sampler2D normalLookUpTable;
uniform vec3 normalMatrixData[NORMAL_MATRIX_INDICES];

struct Record {
    vec3 cell;
    vec4 colour; // Alpha is the intensity.
    int normalIndex;
    int layer;
    int classification;
    bool inTempSelection;
    bool hidden; // Filtered or clipped.
};

int field(uint word, int first, int bits) {
    return int((word >> first) & ((1u << bits) - 1u));
}

vec4 worldPosition(Record record) {
    return objectTransform * vec4(lowerLeftOffset + record.cell * rawPointScale, 1.0);
}

// Components from -1 to 1.
vec4 worldNormal(Record record) {
    if (hasNormals != 1)
        return vec4(1.0);
    ivec2 texel = ivec2(record.normalIndex % NORMAL_TABLE_SIDE, record.normalIndex / NORMAL_TABLE_SIDE);
    vec4 normal = texelFetch(normalLookUpTable, texel, 0);
    return vec4(mat3(normalMatrixData[0], normalMatrixData[1], normalMatrixData[2]) * normal.xyz, normal.w);
}

// Components from 0 to 1, as a deferred target stores them.
vec4 encodeNormal(vec4 normal) {
    return vec4((normal.xyz + 1.0) * 0.5, normal.w);
}
