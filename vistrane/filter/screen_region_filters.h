#pragma once

#include <vistrane/filter/geometry_volume_filter.h>
#include <vistrane/filter/triangle_volume_set.h>

#include <cstddef>

namespace Calvenor::Vistrane::Data {

struct LassoGeometryVolumeFilterNode;
struct RectangleGeometryVolumeFilterNode;

/// What a rectangle and a lasso share: the region is the union of triangle selection volumes, and holds nothing
/// without any. They are saved as planes, without their corners.
class ScreenRegionFilter : public GeometryVolumeFilter {
public:
    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    VqSpatialFilter& transformBy(const VqTransform& transform) override;

    bool hasTriangleSelectionVolumes() const override { return true; }
    std::vector<alTriangleSelectionVolume> getTriangleSelectionVolumes() const override { return volumes(); }
    /// The volumes, without a copy.
    const std::vector<alTriangleSelectionVolume>& volumes() const { return m_region.volumes(); }

    /// Both throw `std::out_of_range` if there is no such volume.
    const alTriangleSelectionVolume& getTriangleSelectionVolume(int index) const;
    void setTriangleSelectionVolume(int index, const alTriangleSelectionVolume& volume);

protected:
    ScreenRegionFilter(TriangleVolumeSet region, GeoVolumeType type);

    TriangleVolumeSet m_region;
};

/// A rectangle on the screen, as two triangles swept through the view.
class RectangleSelectFilter : public ScreenRegionFilter {
public:
    /// The rectangle's two halves on either side of a diagonal.
    static constexpr std::size_t volumeCount = 2;

    RectangleSelectFilter();
    RectangleSelectFilter(const alTriangleSelectionVolume volumes[volumeCount], GeoVolumeType type);

    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    void onSave(Engine::CvqpGeometryVolumeFilter* element) const override;
    using GeometryVolumeFilter::onLoad;
    void onLoad(const RectangleGeometryVolumeFilterNode* record);
};

/// A lasso on the screen, as any number of triangles swept through the view.
class FenceSelectFilter : public ScreenRegionFilter {
public:
    FenceSelectFilter();
    /// A `count` of zero or less gives no volumes.
    FenceSelectFilter(const alTriangleSelectionVolume* volumes, int count, GeoVolumeType type);

    int getNumTriangleSelectionVolume() const { return static_cast<int>(volumes().size()); }

    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    void onSave(Engine::CvqpGeometryVolumeFilter* element) const override;
    using GeometryVolumeFilter::onLoad;
    void onLoad(const LassoGeometryVolumeFilterNode* record);
};

} // namespace Calvenor::Vistrane::Data
