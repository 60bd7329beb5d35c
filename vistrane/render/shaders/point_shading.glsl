// Decides whether a point shows, and in which colour. Each step answers false to drop the point.

const int LIMITBOX_PLANES = 6;
const int MAX_LAYERS = 64;
const int DEFAULT_LAYER = 0;
const int DELETION_LAYER = 61;
const int MAX_LIDAR_CLASSIFICATION = 256;
const float HIDDEN_CLASS_ALPHA = 0.1;
const float HOVERED_POINT_SIZE = 4.0;

// The values of pointCloudColorType.
const int BY_HEIGHT = 0, BY_INTENSITY = 1, BY_RGB = 2, BY_NORMAL = 3, BY_NODE = 4, BY_BOX_HEIGHT = 5, BY_NOTHING = 6;

// The values of colorDisplayAddressingMode.
const int OUT_OF_RANGE_OWN_COLOUR = 1, OUT_OF_RANGE_DROPPED = 2;

// Distances to a plane of the limit box, in metres; negative is inside.
const float LIMIT_MARGIN = -0.001001;
const float HIGHLIGHT_MARGIN = -0.05;

uniform int pointCloudColorType;
uniform int colorDisplayType4Trans;
uniform int colorDisplayAddressingMode;
uniform sampler1D gradientTexture;
uniform float minHeightZ, maxHeightZ;
uniform float minClipHeightZ, maxClipHeightZ;
uniform float minClipIntensity, maxClipIntensity;
uniform vec3 nodeColor;
uniform int mouseHovered;

uniform int useLimitBox;
uniform int highLightLimitBox;
uniform vec4 limitBoxPlanes[LIMITBOX_PLANES];
uniform float limitBoxZHeight;

uniform vec4 layerColor[MAX_LAYERS];
uniform vec4 layerProperties[MAX_LAYERS];    // Removed, locked, visible.
uniform vec4 layerHoverSelected[MAX_LAYERS]; // Hovered, selected.
uniform int parentLayerIndex;
uniform int parentIsInTempSelection;

#ifdef HAS_CLASSIFICATION
uniform vec4 lidarClassification[MAX_LIDAR_CLASSIFICATION];
uniform int showLidarClassification;
#endif

struct Point {
    Record record;
    vec4 position;
    vec4 normal;
};

Point readPoint() {
    Record record = readRecord();
    return Point(record, worldPosition(record), worldNormal(record));
}

float distanceToLimit(int plane, Point point) {
    return dot(limitBoxPlanes[plane].xyz, point.position.xyz) + limitBoxPlanes[plane].w;
}

vec4 colourBy(int mode, Point point) {
    if (mode == BY_RGB)
        return point.record.colour;
    if (mode == BY_NORMAL)
        return encodeNormal(point.normal);
    if (mode == BY_NODE)
        return vec4(nodeColor, 1.0);

    float alongRamp;
    if (mode == BY_HEIGHT)
        alongRamp = 1.0 - (maxHeightZ - point.position.z) / (maxHeightZ - minHeightZ);
    else if (mode == BY_INTENSITY)
        alongRamp = point.record.colour.a;
    else if (mode == BY_BOX_HEIGHT)
        alongRamp = distanceToLimit(0, point) / limitBoxZHeight;
    else
        return vec4(0.5);
    return textureLod(gradientTexture, alongRamp, 0.0);
}

// A transition numbers the modes in its own way.
int transitionMode(int digit) {
    const int MODES[7] = int[7](BY_RGB, BY_HEIGHT, BY_INTENSITY, BY_NODE, BY_NORMAL, BY_BOX_HEIGHT, BY_NODE);
    return digit >= 0 && digit < MODES.length() ? MODES[digit] : BY_NOTHING;
}

// The code's decimal digits are [from:1][to:1][weight:3], where 999 is all of the second mode.
vec4 transitionColour(int code, Point point) {
    return mix(colourBy(transitionMode(code / 10000), point), colourBy(transitionMode(code % 10000 / 1000), point),
               float(code % 1000) / 999.0);
}

bool outsideClipRange(Point point) {
    if (pointCloudColorType == BY_HEIGHT)
        return point.position.z < minClipHeightZ || point.position.z > maxClipHeightZ;
    float intensity = point.record.colour.a;
    return pointCloudColorType == BY_INTENSITY && (intensity < minClipIntensity || intensity > maxClipIntensity);
}

bool applyColourMode(Point point, out vec4 colour) {
#ifdef HAS_CLASSIFICATION
    colour = lidarClassification[point.record.classification];
    if (colour.a <= HIDDEN_CLASS_ALPHA)
        return false;
    if (showLidarClassification == 1)
        return true;
#endif
    if (colorDisplayType4Trans != 0) {
        colour = transitionColour(colorDisplayType4Trans, point);
        return true;
    }
    bool outside = outsideClipRange(point);
    colour = colourBy(outside && colorDisplayAddressingMode == OUT_OF_RANGE_OWN_COLOUR ? BY_RGB : pointCloudColorType,
                      point);
    return !(outside && colorDisplayAddressingMode == OUT_OF_RANGE_DROPPED);
}

bool applyLimitBox(Point point, inout vec4 colour) {
    if (useLimitBox != 1)
        return true;
    float nearest = distanceToLimit(0, point);
    for (int plane = 1; plane < LIMITBOX_PLANES; ++plane)
        nearest = max(nearest, distanceToLimit(plane, point));
    if (highLightLimitBox == 1 && nearest > HIGHLIGHT_MARGIN)
        colour = vec4(1.0, 0.0, 0.0, 0.0);
    return nearest <= LIMIT_MARGIN;
}

bool applyLayer(Record record, inout vec4 colour) {
    int layer = parentLayerIndex != -1 ? parentLayerIndex : record.layer;
    if (layer < 0 || layer >= MAX_LAYERS) // A layer beyond the tables shows as it is.
        return true;

    vec4 tint = vec4(layerColor[layer].rgb, 1.0);
    vec4 properties = layerProperties[layer];
    if (layerHoverSelected[layer].x > 0.5)
        colour = mix(colour, tint, 0.7);
    if (layerHoverSelected[layer].y > 0.5)
        colour = mix(colour, tint, 0.5);

    if (parentIsInTempSelection == 1 || (parentIsInTempSelection != 0 && record.inTempSelection)) {
        if (layer == DEFAULT_LAYER)
            colour = mix(colour, vec4(1.0), 0.75);
        else if (properties.x < 0.5 && properties.y < 0.5)
            colour = mix(colour, tint, 0.5);
    }
    return layer != DELETION_LAYER && properties.z > 0.5;
}

bool shade(Point point, out vec4 colour) {
    bool inRange = applyColourMode(point, colour);
    bool inBox = applyLimitBox(point, colour);
    bool inVisibleLayer = applyLayer(point.record, colour);
    return inRange && inBox && inVisibleLayer && !point.record.hidden;
}

float sizeUnlessHovered(float size) {
    return mouseHovered == 1 ? HOVERED_POINT_SIZE : size;
}
