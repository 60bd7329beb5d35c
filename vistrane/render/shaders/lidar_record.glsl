#include "point_record.glsl"

#define HAS_CLASSIFICATION

in vec3 xyz_in;
in vec4 color_in; // Red, green, blue and intensity from 0 to 255.
in uint misc_in;  // [clipped:1][filtered:1][selected:1][layer:7][class:8][normal:14]

Record readRecord() {
    Record record;
    record.cell = xyz_in;
    record.colour = color_in * U8_TO_FLOAT;
    record.normalIndex = field(misc_in, 0, 14);
    record.classification = field(misc_in, 14, 8);
    record.layer = field(misc_in, 22, 7);
    record.inTempSelection = field(misc_in, 29, 1) != 0;
    record.hidden = field(misc_in, 30, 2) != 0;
    return record;
}
