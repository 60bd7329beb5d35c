#pragma once

#include <vistrane/state/operation_flags.h>
#include <vistrane/state/volume_records.h>

namespace Calvenor::Vistrane::Engine {

/// One step of a clip stack. Each volume becomes the entry that its `order` names, with the limit planes that stand at
/// the volume's position in the list beside its own. Cylinders and octrees have no place here.
struct ClipNode {
    std::vector<std::wstring> scanIds;
    int entryCount = 0;
    std::vector<RectangleGeometryVolumeFilterNode> rectangleVolumes;
    std::vector<MultiPlaneFilterNode> rectangleLimitPlanes;
    std::vector<LassoGeometryVolumeFilterNode> lassoVolumes;
    std::vector<MultiPlaneFilterNode> lassoLimitPlanes;
    std::vector<PlaneGeometryVolumeFilterNode> planeVolumes;
    std::vector<MultiPlaneFilterNode> planeLimitPlanes;
    std::vector<MultiPlaneFilterNode> planeSetVolumes;
    std::vector<MultiPlaneFilterNode> planeSetLimitPlanes;
    bool clipOutside = true;
    std::wstring guid; ///< A UUID in its legacy form. Left empty, the node keeps its own.
};

struct MultiSpatialFilterNode {
    std::vector<ClipNode> clipNodes;
    FilterListOperation operationFlag = FilterListOperation::Intersection;
};

/// A clip stack: the engine's, or a tool's copy of it.
struct ClipManagerNode : MultiSpatialFilterNode {};

} // namespace Calvenor::Vistrane::Engine
