#pragma once

// The records from which geometry volumes are restored. The host fills a record, hands it to `onLoad` and may then
// destroy it. Records are plain values, copied deeply.

#include <vistrane/platform/filters/selection_volume.h>
#include <vistrane/platform/math/cylinder.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Data {

/// The first `count` of `volumes`, or as many as there are: a count from a file is not to be trusted.
inline std::span<const alTriangleSelectionVolume> firstVolumes(std::span<const alTriangleSelectionVolume> volumes,
                                                               int count) {
    return volumes.first(std::min<std::size_t>(std::max(count, 0), volumes.size()));
}

struct GeometryVolumeFilterNode {
    GeoVolumeType volumeType = GeoVolumeType::Add;
    int order = 0;   ///< The position among the entries of its clip node.
    std::wstring id; ///< A UUID in its legacy form.
};

struct RectangleGeometryVolumeFilterNode : GeometryVolumeFilterNode {
    std::array<alTriangleSelectionVolume, 2> volumes;
};

struct LassoGeometryVolumeFilterNode : GeometryVolumeFilterNode {
    std::vector<alTriangleSelectionVolume> volumes;
    int volumeCount = 0; ///< How many of them count.
};

struct PlaneGeometryVolumeFilterNode : GeometryVolumeFilterNode {
    XoGePlane plane;
    double thickness = 0; ///< Half the slab's width.
};

struct CylinderGeometryFilterNode : GeometryVolumeFilterNode {
    VqCylinder cylinder;
    std::wstring hostText; ///< Carried for the host.
};

struct MultiPlaneFilterNode : GeometryVolumeFilterNode {
    std::vector<XoGePlane> planes;
};

struct OctreeGeometryVolumeFilterNode : GeometryVolumeFilterNode {};

} // namespace Calvenor::Vistrane::Data
