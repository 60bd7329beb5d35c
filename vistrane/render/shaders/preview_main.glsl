flat out vec4 colour, normal, material;

void main() {
    Record record = readRecord();
    colour = record.colour;
    normal = encodeNormal(worldNormal(record));
    material = vec4(1.0); // White marks a pixel as a point.
    gl_PointSize = pointSize;
    gl_Position = gl_ModelViewProjectionMatrix * worldPosition(record);
}
