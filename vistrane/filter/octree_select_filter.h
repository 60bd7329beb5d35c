#pragma once

#include <vistrane/filter/geometry_volume_filter.h>
#include <vistrane/platform/math/octree_structure.h>

#include <memory>

namespace Calvenor::Vistrane::Data {

struct OctreeGeometryVolumeFilterNode;

/// A set of octree cells. Without a cell structure it holds all of space.
class OctreeSelectFilter : public GeometryVolumeFilter {
public:
    explicit OctreeSelectFilter(GeoVolumeType type = GeoVolumeType::Add) : GeometryVolumeFilter(type) {}

    void setFilter(std::unique_ptr<VqOctreeStructureVec> cells) { m_cells = std::move(cells); }
    /// A copy of the cell structure; empty if there is none.
    std::unique_ptr<VqOctreeStructureVec> getFilter() const;
    /// The cell structure without a copy, or null.
    const VqOctreeStructureVec* cells() const { return m_cells.get(); }

    /// The root cell's corner and edge; zero without a structure.
    VqVector3d getMinPoint() const;
    double getSize() const;

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    /// The cells stay where they were captured.
    VqSpatialFilter& transformBy(const VqTransform&) override { return *this; }
    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    using GeometryVolumeFilter::onLoad;
    /// Takes the role alone: the cells come back through `setFilter`.
    void onLoad(const OctreeGeometryVolumeFilterNode* record);

private:
    std::shared_ptr<const VqOctreeStructureVec> m_cells; ///< Only ever replaced, so copies share it.
};

} // namespace Calvenor::Vistrane::Data
