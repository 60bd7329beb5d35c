#include "point_record.glsl"

// word 0: [selected:1][layer:7][y:12][x:12]
// word 1: [unused:4][clipped:1][filtered:1][normal:14][z:12]
// word 2: [red:8][green:8][blue:8][intensity:8]
in uvec3 voxel_in;

Record readRecord() {
    Record record;
    record.cell = vec3(field(voxel_in.x, 0, 12), field(voxel_in.x, 12, 12), field(voxel_in.y, 0, 12));
    record.colour = vec4((uvec4(voxel_in.z) >> uvec4(24, 16, 8, 0)) & 255u) * U8_TO_FLOAT;
    record.normalIndex = field(voxel_in.y, 12, 14);
    record.layer = field(voxel_in.x, 24, 7);
    record.classification = 0;
    record.inTempSelection = field(voxel_in.x, 31, 1) != 0;
    record.hidden = field(voxel_in.y, 26, 2) != 0;
    return record;
}
