#pragma once

#include <vistrane/filter/geometry_volume_filter.h>
#include <vistrane/platform/coordinates/spatial_reference.h>
#include <vistrane/platform/math/transform.h>

#include <memory>
#include <optional>
#include <span>

namespace Calvenor::Vistrane::Engine {

/// Carries geometry of the global frame into another coordinate system the way the loader carries points: into the
/// world frame, through the spatial reference, and back.
class SystemConversion {
public:
    /// `reference` must outlive this.
    SystemConversion(const VqSpatialReference& reference, const VqTransform& worldToGlobal);
    SystemConversion(std::unique_ptr<VqSpatialReference> reference, const VqTransform& worldToGlobal);

    const VqTransform& toWorld() const { return m_toWorld; }

    /// False when a point cannot be converted; the points are then of no use.
    bool convert(std::span<VqVector3d> points) const;
    /// The affine map that agrees with the conversion around `anchor`, for geometry without corners.
    std::optional<VqTransform> near(const VqVector3d& anchor) const;

private:
    std::unique_ptr<VqSpatialReference> m_owned;
    const VqSpatialReference* m_reference;
    VqTransform m_toGlobal;
    VqTransform m_toWorld;
};

/// By how much `map` stretches lengths on the ground. A radius follows this, also where heights keep their unit.
double horizontalScale(const VqTransform& map);

/// A copy of `volume` carried by `map`, with its thickness or radius following a change of unit.
VqSharedPtr<GeometryVolumeFilter> convertedVolume(const GeometryVolumeFilter& volume, const VqTransform& map);

} // namespace Calvenor::Vistrane::Engine
