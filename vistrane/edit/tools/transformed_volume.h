#pragma once

#include <vistrane/filter/geometry_volume_filter.h>

namespace Calvenor::Vistrane::Engine {

/// A copy of `volume`, carried by `transform`. The identity leaves it exactly as it is, as it leaves a point, so that a
/// tool in the world frame tests in the same form whether it was built or read back.
template <class Volume>
VqSharedPtr<Volume> transformedVolume(const Volume& volume, const VqTransform& transform) {
    auto moved = staticPointerCast<Volume>(volume.cloneVolume());
    if (transform != VqTransform())
        moved->transformBy(transform);
    return moved;
}

} // namespace Calvenor::Vistrane::Engine
