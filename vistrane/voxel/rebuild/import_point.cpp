#include <vistrane/voxel/rebuild/import_point.h>

#include <vistrane/voxel/raw_point_converter.h>

namespace Calvenor::Vistrane::ImportExport {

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
    VoxelLeafNode record;
    record.setRawOffsetFromBoundingBox(VqVector3f(RawPointConverter::scanCoordToRawPoint(cellMinimum, position)));
    record.setNormal(normalIndex);
    record.setRGBA(color);
    record.setLidarClassification(lidarClass);
    record.setPrimitiveClassification(primitiveClass);
    record.setSpareBits(spareBits);
    return record;
}

} // namespace Calvenor::Vistrane::ImportExport
