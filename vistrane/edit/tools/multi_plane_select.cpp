/*
 * Holds a selection volume bounded by a list of planes. Each way of giving planes ends in
 * `setPlanes`, which builds a new filter and hands it to the base class as the volume; point tests
 * and `getPlanes` then work from that volume.
 */
#include <vistrane/edit/tools/multi_plane_select.h>

#include <vistrane/edit/tools/limit_planes.h>

namespace Calvenor::Vistrane::Engine {

MultiPlaneSelect::MultiPlaneSelect(VqEngineState* state) : FilterSelect(state) {}

MultiPlaneSelect::MultiPlaneSelect(VqEngineState* state, int selectionType, const std::vector<XoGePlane>& planes)
    : FilterSelect(state, selectionType) {
    setPlanes(planes);
}

MultiPlaneSelect::MultiPlaneSelect(VqEngineState* state, int selectionType, const VqOrientedBoundingBox& box)
    : MultiPlaneSelect(state, selectionType, sidesOf(box)) {}

std::vector<XoGePlane> MultiPlaneSelect::getPlanes() const {
    // A tool built without planes has no volume to read, so it answers with an empty list.
    return hasVolume() ? current<MultiPlaneFilter>()->GetPlanes() : std::vector<XoGePlane>();
}

void MultiPlaneSelect::setPlanes(const std::vector<XoGePlane>& planes) {
    setVolume(makeShared<MultiPlaneFilter>(planes, GeoVolumeType::Add));
}

FilterResult MultiPlaneSelect::checkPoint(const VqVector3d& point, const VoxelContainer* container, bool) const {
    return volumeContains(point) ? checkPointCommonTests(point, container) : FilterResult::Outside;
}

bool MultiPlaneSelect::intersects(const alPointSelect* other) const {
    // Only the other tool's bounding box is tested, so true does not prove that the two shapes
    // themselves meet.
    return other && intersects(other->getBoundingBox());
}

MultiPlaneSelect* MultiPlaneSelect::copy() const {
    return new MultiPlaneSelect(*this);
}

std::wstring MultiPlaneSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::MultiPlane);
}

} // namespace Calvenor::Vistrane::Engine
