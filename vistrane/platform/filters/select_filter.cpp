/*
 * Clones the region and moves only the clone by the inverse placement, which leaves the shared
 * original as it was.
 */
#include <vistrane/platform/filters/select_filter.h>

namespace Calvenor::Vistrane::Data {

VqSharedPtr<VqSelectFilter> VqSelectFilter::inScanFrame(const VqTransform& scanToWorld) const {
    auto moved = makeShared<VqSelectFilter>(*m_region);
    moved->m_region->transformBy(scanToWorld.getInverse());
    return moved;
}

} // namespace Calvenor::Vistrane::Data
