#include <vistrane/edit/tools/system_conversion.h>

#include <vistrane/edit/tools/transformed_volume.h>
#include <vistrane/filter/plane_select_filter.h>

#include <array>
#include <cmath>

namespace Calvenor::Vistrane::Engine {

SystemConversion::SystemConversion(const VqSpatialReference& reference, const VqTransform& worldToGlobal)
    : m_reference(&reference), m_toGlobal(worldToGlobal), m_toWorld(worldToGlobal.getInverse()) {}

SystemConversion::SystemConversion(std::unique_ptr<VqSpatialReference> reference, const VqTransform& worldToGlobal)
    : SystemConversion(*reference, worldToGlobal) {
    m_owned = std::move(reference);
}

bool SystemConversion::convert(std::span<VqVector3d> points) const {
    for (VqVector3d& point : points)
        point = m_toWorld * point;
    if (m_reference->transform(points) != VqCode::Success)
        return false;
    for (VqVector3d& point : points)
        point = m_toGlobal * point;
    return true;
}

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
    return map.translate(samples.back() - map * anchor);
}

VqSharedPtr<GeometryVolumeFilter> convertedVolume(const GeometryVolumeFilter& volume, const VqTransform& map) {
    auto converted = transformedVolume(volume, map);
    if (const auto* before = dynamic_cast<const PlaneSelectFilter*>(&volume)) {
        auto& after = static_cast<PlaneSelectFilter&>(*converted);
        const VqVector3d across = map.rotateOnly(HalfSpace::behind(before->getPlaneEq()).normal);
        after.setPlaneThickness(before->getPlaneThickness() *
                                std::abs(across.dot(HalfSpace::behind(after.getPlaneEq()).normal)));
    }
    return converted;
}

} // namespace Calvenor::Vistrane::Engine
