#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Foundation {

/// Where a box or a point lies relative to a region. Every family of spatial filters answers in these terms and
/// names this type `FilterResult`. Whoever decides on a single point rejects `Outside` and keeps anything else.
enum class FilterResult : std::uint32_t {
    Inside = 0,     ///< All of the box is in the region.
    Outside = 1,    ///< None of it is.
    Intersects = 2, ///< The box may cross the border: its points must be tested one by one.
};

constexpr FilterResult insideIf(bool inside) {
    return inside ? FilterResult::Inside : FilterResult::Outside;
}

/// The answer for the part that two regions have in common.
constexpr FilterResult intersectionOf(FilterResult a, FilterResult b) {
    if (a == FilterResult::Outside || b == FilterResult::Outside)
        return FilterResult::Outside;
    return a == FilterResult::Intersects || b == FilterResult::Intersects ? FilterResult::Intersects
                                                                          : FilterResult::Inside;
}

/// The kind of a library filter.
enum class FilterType : std::uint32_t {
    Custom = 0,
    Box = 1,
    Polygon = 2,
    PlanarSlab = 3,
    Cylinder = 4,
    MultiPlane = 5
};

/// The role of a volume among several. Any stored value other than `Add` removes.
enum class GeoVolumeType : std::uint32_t {
    Add = 0,    ///< Keeps what it encloses.
    Remove = 1, ///< Takes away what it encloses.
};

} // namespace Calvenor::Vistrane::Foundation
