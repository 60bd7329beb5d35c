/*
 * Defines the accessors of both point records that convert normals or need the complete
 * `VoxelContainer`, which the header only declares.
 */
#include <vistrane/voxel/point_records.h>

#include <vistrane/platform/math/normals.h>
#include <vistrane/voxel/voxel_container.h>

namespace Calvenor::Vistrane::Engine {

VqVector3T<float> PackedTerrestrialPoint::getNormal() const {
    return NormalUtils::normalForIndex(static_cast<int>(getNormalIndex()));
}

// Only a 14-bit index is kept, so `getNormal` may return a slightly different direction.
void PackedTerrestrialPoint::setNormal(const VqVector3T<float>& normal) {
    setNormalIndex(NormalUtils::indexForNormal(normal));
}

unsigned char PackedTerrestrialPoint::getInheritRegionIndex(const VoxelContainer* block) const {
    // `Layer` leaves out the selection bit: a selected point of layer 5 gives 5, not 133.
    return block->inheritedRegion().value_or(Layer::get(m_word0));
}

VqVector3T<float> VoxelLidarPoint::getNormal() const {
    return NormalUtils::normalForIndex(static_cast<int>(getNormalIndex()));
}

void VoxelLidarPoint::setNormal(const VqVector3T<float>& normal) {
    setNormalIndex(NormalUtils::indexForNormal(normal));
}

unsigned char VoxelLidarPoint::getInheritRegionIndex(const VoxelContainer* block) const {
    return block->inheritedRegion().value_or(getLayerInfo());
}

} // namespace Calvenor::Vistrane::Engine
