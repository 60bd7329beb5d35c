#pragma once

#include <vistrane/platform/math/vector.h>
#include <vistrane/voxel/point_records.h>

namespace Calvenor::Vistrane::Engine {

/// Converts between scan coordinates and raw ones, which are millimetres from the `minimum` of a block's cell.
class RawPointConverter {
public:
    static constexpr double getFromRawPointScale() { return 0.001; }

    static VqVector3T<double> rawPointToScanCoord(const VqVector3T<double>& minimum, const VqVector3T<double>& raw) {
        return {minimum.x + raw.x * getFromRawPointScale(), minimum.y + raw.y * getFromRawPointScale(),
                minimum.z + raw.z * getFromRawPointScale()};
    }
    static VqVector3T<double> rawPointToScanCoord(const VqVector3T<double>& minimum, const VoxelLeafNode& record) {
        return rawPointToScanCoord(minimum, widen(record.getRawOffsetFromBoundingBox()));
    }
    template <LoadedPoint Point>
    static VqVector3T<double> rawPointToScanCoord(const VqVector3T<double>& minimum, const Point& point) {
        return rawPointToScanCoord(minimum, widen(point.getRawCoord()));
    }
    template <LoadedPoint Point>
    static VqVector3T<double> rawPointToScanCoord(const VqVector3T<double>& minimum, const Point* point) {
        return rawPointToScanCoord(minimum, *point);
    }

    /// Not rounded.
    static VqVector3T<double> scanCoordToRawPoint(const VqVector3T<double>& minimum, const VqVector3T<double>& point) {
        return {(point.x - minimum.x) * getToRawPointScale(), (point.y - minimum.y) * getToRawPointScale(),
                (point.z - minimum.z) * getToRawPointScale()};
    }

private:
    static constexpr double getToRawPointScale() { return 1000.0; }
    static VqVector3T<double> widen(const VqVector3T<float>& raw) { return {raw.x, raw.y, raw.z}; }
};

/// The same conversions for a block of a scan. "World" is the frame that the scan's transform leads to.
/// `raw` is anything that `RawPointConverter::rawPointToScanCoord` takes. A loop over points does better to fetch
/// the cell's minimum and the transform once.
class VoxelTreeRawPointConverter {
public:
    template <class Raw>
    static VqVector3T<double> rawPointToScanCoord(const VoxelContainer* block, const Raw& raw) {
        return RawPointConverter::rawPointToScanCoord(cellMinimum(block), raw);
    }
    template <class Raw>
    static VqVector3T<double> rawPointToWorldCoord(const VoxelContainer* block, const Raw& raw) {
        return scanToWorld(block, rawPointToScanCoord(block, raw));
    }
    /// Not rounded.
    static VqVector3T<double> worldCoordToRawPoint(const VoxelContainer* block, const VqVector3T<double>& point);

private:
    static VqVector3T<double> cellMinimum(const VoxelContainer* block);
    static VqVector3T<double> scanToWorld(const VoxelContainer* block, const VqVector3T<double>& point);
};

} // namespace Calvenor::Vistrane::Engine
