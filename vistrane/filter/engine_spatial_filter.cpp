/*
 * The default `checkPointList` loops over `checkPoint` in order, one result per point, so a zero
 * count writes nothing to `results`.
 */
#include <vistrane/filter/engine_spatial_filter.h>

namespace Calvenor::Vistrane::Engine {

void EngineSpatialFilter::checkPointList(const VqVector3d* points, unsigned int count, FilterResult* results,
                                         const VoxelContainer* container) const {
    for (unsigned int i = 0; i < count; ++i)
        results[i] = checkPoint(points[i], container, false);
}

} // namespace Calvenor::Vistrane::Engine
