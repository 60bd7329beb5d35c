/*
 * Turns import points into stored records and back; a record's position is relative to its cell,
 * so both directions need the same `cellMinimum`.
 */
#include <vistrane/voxel/rebuild/import_point.h>

#include <vistrane/voxel/raw_point_converter.h>

namespace Calvenor::Vistrane::ImportExport {

namespace {

/// A record with nothing but the position.
VoxelLeafNode placedRecord(const VqVector3d& position, const VqVector3d& cellMinimum) {
    VoxelLeafNode record;
    // Narrowed to float only after the conversion: near 1,000,000 to 2,000,000 a float moves in
    // steps of 0.0625 to 0.125, too coarse for millimetres.
    record.setRawOffsetFromBoundingBox(VqVector3f(RawPointConverter::scanCoordToRawPoint(cellMinimum, position)));
    return record;
}

} // namespace

// `alpha` is derived, so a stored intensity of 51 gives 0.2; the delete flag is dropped, and
// `segment` and `timeStamp` stay 0.
BasicOctreeImportPoint BasicOctreeImportPoint::fromRecord(const VoxelLeafNode& record, const VqVector3d& cellMinimum) {
    return {.position = RawPointConverter::rawPointToScanCoord(cellMinimum, record),
            .normalIndex = record.getNormal(),
            .color = record.getRGBA(),
            .alpha = record.getRGBA().w / 255.0f,
            .lidarClass = record.getLidarClassification(),
            .primitiveClass = record.getPrimitiveClassification(),
            .spareBits = record.getSpareBits()};
}

VoxelLeafNode BasicOctreeImportPoint::toRecord(const VqVector3d& cellMinimum) const {
    VoxelLeafNode record = placedRecord(position, cellMinimum);
    record.setNormal(normalIndex);
    // Intensity comes from `color.w`; a change to `alpha` alone is lost.
    record.setRGBA(color);
    record.setLidarClassification(lidarClass);
    record.setPrimitiveClassification(primitiveClass);
    record.setSpareBits(spareBits);
    return record;
}

std::array<std::uint32_t, 3> BasicOctreeImportPoint::millimetresFrom(const VqVector3d& cellMinimum) const {
    // Shares `toRecord`'s placement, so the two cannot round differently.
    const VoxelLeafNode record = placedRecord(position, cellMinimum);
    return {record.rawX(), record.rawY(), record.rawZ()};
}

} // namespace Calvenor::Vistrane::ImportExport
