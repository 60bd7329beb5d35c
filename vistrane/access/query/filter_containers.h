#pragma once

// The three filters of a query. Each container borrows its filter, and lets everything pass without one.

#include <vistrane/access/segment_filter.h>
#include <vistrane/filter/attribute_filter.h>
#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

namespace Calvenor::Vistrane::Engine {

/// Scans, blocks and points are all tested where the scan's transform puts them, before any reprojection.
class SpatialFilterContainer {
public:
    explicit SpatialFilterContainer(const EngineSpatialFilter* filter) : m_spatialFilter(filter) {}

    FilterResult checkTree(const VoxelTreeRunTime* scan) const {
        const VqBox bounds = scan->getBoundingBox().getTransformed(scan->getTransform());
        return m_spatialFilter ? m_spatialFilter->checkScan(bounds, scan) : FilterResult::Inside;
    }
    FilterResult checkVoxel(const VoxelContainer* block) const {
        return m_spatialFilter ? m_spatialFilter->checkVoxelContainer(block->getTransformedSVOBound(), block)
                               : FilterResult::Inside;
    }

protected:
    const EngineSpatialFilter* m_spatialFilter;
};

class AttributeFilterContainer {
public:
    explicit AttributeFilterContainer(const IAttributeFilter* filter) : m_attributeFilter(filter) {}

    /// `filter` is the container's filter as it applies to the record's scan.
    bool checkAttribInside(const VoxelLeafNode& record, const IAttributeFilter* filter) const {
        return !m_attributeFilter || !filter || filter->checkPoint(record) == IAttributeFilter::FilterResult::Pass;
    }

protected:
    const IAttributeFilter* m_attributeFilter;
};

class SegmentFilterContainer {
public:
    using SegmentFilterResult = PointCloudSegmentFilter::SegmentFilterResult;

    explicit SegmentFilterContainer(const PointCloudSegmentFilter* filter) : m_segmentFilter(filter) {}

    bool hasSegmentFilter() const { return m_segmentFilter != nullptr; }
    SegmentFilterResult checkTree(const VoxelTreeRunTime*) const {
        return m_segmentFilter ? SegmentFilterResult::Intersects : SegmentFilterResult::Inside;
    }
    SegmentFilterResult checkVoxel(const VoxelContainer* block) const {
        return m_segmentFilter ? m_segmentFilter->checkVoxel(block) : SegmentFilterResult::Inside;
    }
    bool checkPoint(int segmentId) const { return !m_segmentFilter || m_segmentFilter->checkPoint(segmentId); }

private:
    const PointCloudSegmentFilter* m_segmentFilter;
};

} // namespace Calvenor::Vistrane::Engine
