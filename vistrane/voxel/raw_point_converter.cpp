/*
 * Takes the cell's minimum from a block and the transform from its tree, which must not be null,
 * for the header's conversions.
 */
#include <vistrane/voxel/raw_point_converter.h>

#include <vistrane/voxel/voxel_tree_run_time.h>

namespace Calvenor::Vistrane::Engine {

VqVector3d VoxelTreeRawPointConverter::worldCoordToRawPoint(const VoxelContainer* block, const VqVector3d& point) {
    // The transform is undone first, as the cell's minimum is in scan coordinates: with an
    // identity transform, x = 2.5 and a minimum of 2.0 give raw 500.
    const VqTransform toScan = block->getTree()->getTransform().getInverse();
    return RawPointConverter::scanCoordToRawPoint(cellMinimum(block), toScan * point);
}

VqVector3d VoxelTreeRawPointConverter::cellMinimum(const VoxelContainer* block) {
    return block->getSVOBound().getMin();
}

VqVector3d VoxelTreeRawPointConverter::scanToWorld(const VoxelContainer* block, const VqVector3d& point) {
    return block->getTree()->getTransform() * point;
}

} // namespace Calvenor::Vistrane::Engine
