#pragma once

#include <vistrane/filter/geometry_volume_filter.h>

namespace Calvenor::Vistrane::Engine {

/// A copy of `volume`, carried by `transform`.
template <class Volume>
VqSharedPtr<Volume> transformedVolume(const Volume& volume, const VqTransform& transform) {
    auto moved = staticPointerCast<Volume>(volume.cloneVolume());
    moved->transformBy(transform);
    return moved;
}

} // namespace Calvenor::Vistrane::Engine
