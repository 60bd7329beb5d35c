#pragma once

// What goes into the octree creator, and what it reports.

#include <vistrane/voxel/file/block_records.h>
#include <vistrane/voxel/file/node_records.h>

#include <array>
#include <cstdint>

namespace Calvenor::Vistrane::ImportExport {

/// A point on its way into a block, with everything that a scan file stores for it but the delete flag.
struct BasicOctreeImportPoint {
    VqVector3d position{}; ///< In scan coordinates.
    std::uint16_t normalIndex = 0;
    std::uint16_t segment = 0;
    VqVector4T<unsigned char> color{}; ///< Red, green, blue and intensity.
    float alpha = 0;                   ///< The intensity, from 0 to 1. It is not stored.
    std::uint8_t lidarClass = 0;
    std::uint8_t primitiveClass = 0;
    std::uint16_t spareBits = 0;
    double timeStamp = 0;

    /// The two directions, for a block whose cell starts at `cellMinimum`. A record has neither segment nor time stamp.
    static BasicOctreeImportPoint fromRecord(const VoxelLeafNode& record, const VqVector3d& cellMinimum);
    VoxelLeafNode toRecord(const VqVector3d& cellMinimum) const;
    /// The position in whole millimetres from `cellMinimum`, x, y and z, as `toRecord` stores it.
    std::array<std::uint32_t, 3> millimetresFrom(const VqVector3d& cellMinimum) const;
};

/// The summary of a block that was built from points.
template <class ImportPoint>
struct OctreeIntermediateNode {
    VqBox bounds; ///< Of the points that were added.
    VqBox svoBounds;
    LevelTable innerNodes{};
    LevelTable leafNodes{};
    std::uint32_t pointCount = 0;
    std::uint32_t nodeDataSize = 0; ///< In bytes.
    std::uint32_t levelCount = 0;

    void addPoint(const ImportPoint& point) { bounds.updateBounds(point.position); }

    /// Makes `record` describe this block. Its reserved field stays.
    void describeIn(OctreeLeafSaveData& record) const {
        record.svoBounds = svoBounds;
        record.bounds = bounds;
        record.levelCount = static_cast<std::int32_t>(levelCount);
        record.pointCount = static_cast<std::int32_t>(pointCount);
        record.nodeDataSize = nodeDataSize;
        record.innerNodes = innerNodes;
        record.leafNodes = leafNodes;
    }
};

} // namespace Calvenor::Vistrane::ImportExport
