/*
 * Converts points between coordinate systems and derives from that an affine map for volumes that
 * have no corners to convert. Such a volume takes two steps: `near` samples the conversion around
 * an anchor, then convertedVolume moves a copy by that map and corrects its thickness or radius.
 */
#include <vistrane/edit/tools/system_conversion.h>

#include <vistrane/edit/tools/transformed_volume.h>
#include <vistrane/filter/cylinder_spatial_filter.h>
#include <vistrane/filter/plane_select_filter.h>
#include <vistrane/filter/sphere_spatial_filter.h>

#include <array>
#include <cmath>

namespace Calvenor::Vistrane::Engine {

SystemConversion::SystemConversion(const VqSpatialReference& reference, const VqTransform& worldToGlobal)
    : m_reference(&reference), m_toGlobal(worldToGlobal), m_toWorld(worldToGlobal.getInverse()) {}

// The delegated constructor stores the address of the object before ownership moves into m_owned.
// Moving the pointer leaves the object where it is, so m_reference stays valid.
SystemConversion::SystemConversion(std::unique_ptr<VqSpatialReference> reference, const VqTransform& worldToGlobal)
    : SystemConversion(*reference, worldToGlobal) {
    m_owned = std::move(reference);
}

bool SystemConversion::convert(std::span<VqVector3d> points) const {
    for (VqVector3d& point : points)
        point = m_toWorld * point;
    // On failure the points are not brought back to the global frame, and the caller's values are
    // already overwritten.
    if (m_reference->transform(points) != VqCode::Success)
        return false;
    for (VqVector3d& point : points)
        point = m_toGlobal * point;
    return true;
}

// Converts the anchor and the points one unit along each axis from it. The differences from the
// converted anchor become the columns of the linear part: if a step in x ends up 2 units further
// in x, the first column is (2, 0, 0).
std::optional<VqTransform> SystemConversion::near(const VqVector3d& anchor) const {
    std::array samples{anchor + VqVector3d(1, 0, 0), anchor + VqVector3d(0, 1, 0), anchor + VqVector3d(0, 0, 1),
                       anchor};
    if (!convert(samples))
        return std::nullopt;

    std::array<double, 16> columns{};
    for (std::size_t axis = 0; axis < 3; ++axis)
        for (std::size_t row = 0; row < 3; ++row)
            columns[4 * axis + row] = samples[axis][row] - samples.back()[row];
    VqTransform map = VqTransform::fromColumnMajor(columns.data());
    // The shift is the gap between the converted anchor and where the linear part alone puts it,
    // such as 25 - 20 = 5 in x.
    return map.translate(samples.back() - map * anchor);
}

double horizontalScale(const VqTransform& map) {
    // The cross product gives the area onto which a unit square of ground is mapped, and its root
    // gives one even factor: stretches of 2 in x and 8 in y give an area of 16 and a factor of 4.
    // The stretch in z plays no part.
    return std::sqrt(map.rotateOnly({1, 0, 0}).cross(map.rotateOnly({0, 1, 0})).length());
}

VqSharedPtr<GeometryVolumeFilter> convertedVolume(const GeometryVolumeFilter& volume, const VqTransform& map) {
    auto converted = transformedVolume(volume, map);
    if (const auto* slab = dynamic_cast<const PlaneSelectFilter*>(&volume)) {
        auto& after = static_cast<PlaneSelectFilter&>(*converted);
        // Carries the old normal through the map; its share along the new normal is the change in
        // thickness. With unit normals, a stretch of 3 across the slab turns thickness 1 into 3,
        // while a slide along the slab adds nothing.
        const VqVector3d across = map.rotateOnly(HalfSpace::behind(slab->getPlaneEq()).normal);
        after.setPlaneThickness(slab->getPlaneThickness() *
                                std::abs(across.dot(HalfSpace::behind(after.getPlaneEq()).normal)));
    } else if (const auto* sphere = dynamic_cast<const SphereSpatialFilter*>(&volume)) {
        static_cast<SphereSpatialFilter&>(*converted).setRadius(sphere->getRadius() * horizontalScale(map));
    } else if (const auto* cylinder = dynamic_cast<const CylinderSpatialFilter*>(&volume)) {
        auto& after = static_cast<CylinderSpatialFilter&>(*converted);
        // Origin and axis come from the moved copy, but the radius is scaled from the source
        // cylinder, so it does not depend on what the move did to it.
        after.setCylinder({cylinder->getCylinder().getRadius() * horizontalScale(map), after.getCylinder().getOrigin(),
                           after.getCylinder().getAxisOfSymmetry()});
    }
    return converted;
}

} // namespace Calvenor::Vistrane::Engine
