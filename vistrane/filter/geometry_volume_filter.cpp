/*
 * Supplies the volume base's defaults: saving adds nothing and loading takes the role.
 */
#include <vistrane/filter/geometry_volume_filter.h>

#include <vistrane/platform/math/math.h>
#include <vistrane/state/volume_records.h>

namespace Calvenor::Vistrane::Data {

void GeometryVolumeFilter::onSave(Engine::CvqpGeometryVolumeFilter*) const {}

void GeometryVolumeFilter::onLoad(const GeometryVolumeFilterNode* record) {
    if (record)
        setGeoVolType(record->volumeType);
}

bool GeometryVolumeFilter::isPoint(const VqBox& box) {
    // This is a tolerance, not an exact match, so a box need not have identical corners to count
    // as a point.
    constexpr double pointSize = 1e-5;
    return VqMath::equals(box.getMin(), box.getMax(), pointSize);
}

} // namespace Calvenor::Vistrane::Data
