#pragma once

#include <vistrane/filter/geometry_volume_filter.h>
#include <vistrane/filter/multi_plane_filter.h>
#include <vistrane/platform/code.h>

namespace Calvenor::Vistrane::Engine {

class alPointSelect;

/// Turns the other descriptions of a region into geometry volumes.
class GeometryVolumeFilterFactory {
public:
    /// The volume of a rectangle, lasso, plane, multi-plane or octree tool, which the caller hands back to
    /// `destroyGeoVolFilter`. Any other tool gives a failure and a null `out`.
    /// The volume holds what the tool's own volume holds where the tool stands now, after its offsets; the tool's
    /// common tests (listed scans, limit box, clip copy) are not part of it. A plane tool without a plane, or an
    /// octree tool without cells, gives a volume that holds all of space, as the tool selects all that passes its
    /// common tests.
    static VqCode generateGeoVolFilter(const alPointSelect& tool, GeometryVolumeFilter::GeoVolumeType type,
                                       GeometryVolumeFilter*& out);

    /// The volume of a library filter of the multi-plane, box, slab or polygon kind. A polygon is swept through the
    /// depths that `bounds` takes up. Any other filter gives a failure and an empty `out`.
    static VqCode generateGeoVolFilter(const VqSpatialFilter& filter, const VqBox& bounds,
                                       GeometryVolumeFilter::GeoVolumeType type,
                                       VqSharedPtr<GeometryVolumeFilter>& out);

    /// Both delete the filter, if there is one, and clear the pointer.
    static VqCode destroyGeoVolFilter(GeometryVolumeFilter*& filter);
    static VqCode destroyMultiPlaneFuilter(MultiPlaneFilter*& filter);
};

} // namespace Calvenor::Vistrane::Engine
