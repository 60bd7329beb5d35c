/*
 * Deep-copies the editing state: records behind owning pointers are cloned, never shared, while
 * the lists are replaced even by empty ones.
 */
#include <vistrane/state/editing_records.h>

namespace Calvenor::Vistrane::Engine {
namespace {

template <typename Record>
void copyIfPresent(std::unique_ptr<Record>& target, const std::unique_ptr<Record>& source) {
    // Equal pointers mean self-assignment, which then clones nothing.
    if (source && source != target)
        target = std::make_unique<Record>(*source);
}

} // namespace

RegionManagerNode& RegionManagerNode::operator=(const RegionManagerNode& other) {
    copyIfPresent(defaultLayer, other.defaultLayer);
    layers = other.layers;
    return *this;
}

PointCloudSegmentsNode PointCloudSegmentsNode::operator=(const PointCloudSegmentsNode& other) {
    assign(other);
    return *this;
}

// The copy constructor calls this too, with its own pointers still null, so there a null source
// stays null.
void PointCloudSegmentsNode::assign(const PointCloudSegmentsNode& other) {
    copyIfPresent(deletionRegion, other.deletionRegion);
    copyIfPresent(clipManager, other.clipManager);
    regionManager = other.regionManager;
    classificationManager = other.classificationManager;
}

} // namespace Calvenor::Vistrane::Engine
