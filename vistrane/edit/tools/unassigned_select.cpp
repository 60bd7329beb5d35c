/*
 * Selects points by the container they belong to: checkPoint turns the answer of coversBlock
 * around, and the box checks leave the decision to it.
 */
#include <vistrane/edit/tools/unassigned_select.h>

#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>

namespace Calvenor::Vistrane::Engine {

// Copies the bounds once, so later changes to the project do not reach them. Without a state they
// stay a default box.
UnassignedPointSelect::UnassignedPointSelect(VqEngineState* state, int selectionType)
    : alPointSelect(state, selectionType),
      m_projectBounds(state ? state->getPointCloudProject()->getBoundingBox() : VqBox()) {}

FilterResult UnassignedPointSelect::checkScan(const VqBox&, const VoxelTreeRunTime*) const {
    return FilterResult::Outside;
}

FilterResult UnassignedPointSelect::checkVoxelContainer(const VqBox&, const VoxelContainer*) const {
    return FilterResult::Outside;
}

// Neither the position nor the skip flag is looked at, so points of the same container get the
// same answer.
FilterResult UnassignedPointSelect::checkPoint(const VqVector3d&, const VoxelContainer* container, bool) const {
    return insideIf(!coversBlock(container));
}

bool UnassignedPointSelect::intersects(const VqBox& box) const {
    return m_projectBounds.intersectWith(box);
}

UnassignedPointSelect* UnassignedPointSelect::copy() const {
    return new UnassignedPointSelect(*this);
}

std::wstring UnassignedPointSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::Unassigned);
}

} // namespace Calvenor::Vistrane::Engine
