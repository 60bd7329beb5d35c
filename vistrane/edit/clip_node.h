#pragma once

#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/filter/multi_plane_filter.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/text/string.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class CvqpClipNode;
class SystemConversion;
struct ClipNode;

/// One step of the clip stack: a region made of volumes, each bounded by a limit box, that add to it or take from it
/// in order, and the side of that region which is clipped. "Outside" means clipped.
class PointClipNode : public EngineSpatialFilter {
public:
    /// One volume. The current forms are tested; the original forms, in the world frame, are saved and are what an
    /// offset update starts from. None is null, and none ever changes: an update replaces it.
    struct SpatialFilter {
        VqUUID id;
        VqSharedPtr<const GeometryVolumeFilter> volume;
        VqSharedPtr<const GeometryVolumeFilter> originalVolume;
        VqSharedPtr<const MultiPlaneFilter> limitPlanes;
        VqSharedPtr<const MultiPlaneFilter> originalLimitPlanes;
    };

    /// For loading. With no volumes it clips everything.
    PointClipNode() = default;
    /// Copies the volumes, which are in the global frame, each with the limit planes at the same position; one for
    /// which either is missing is dropped. `offset` is the world-to-global transform in force.
    PointClipNode(const std::vector<VqSharedPtr<GeometryVolumeFilter>>& volumes,
                  const std::vector<VqSharedPtr<MultiPlaneFilter>>& limitPlanes, bool clipOutside,
                  const VoxelTreeRunTime* const* scans, std::size_t scanCount, const VqTransform& offset);

    FilterResult checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    FilterResult checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const override;
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* container,
                            bool skipCommonChecks) const override;
    EngineSpatialFilter* getTransformed(const VqTransform&) const override { return nullptr; }
    PointClipNode* copy() const override;
    void free() override { delete this; }

    const std::vector<SpatialFilter>& getSpatialFilters() const { return m_entries; }
    /// Removes every volume with that id. False if there is none.
    bool removeSpatialFilter(const VqUUID& id);
    bool getClipOutside() const { return m_clipOutside; }
    bool isClipOutside() const { return m_clipOutside; }

    /// The ids of the scans that the node was made for. They are for the host: the node clips every scan.
    const std::set<std::wstring>& getAffectedTreeListIds() const { return m_affectedScans; }
    void setAffectedTreeList(const std::set<std::wstring>& ids) { m_affectedScans = ids; }
    std::set<std::wstring>::const_iterator affectedTreeListBegin() const { return m_affectedScans.begin(); }
    std::set<std::wstring>::const_iterator affectedTreeListEnd() const { return m_affectedScans.end(); }
    std::vector<VqString> getAffectedFiles() const { return {m_affectedScans.begin(), m_affectedScans.end()}; }

    /// Places the original forms by a new world-to-global transform.
    void updateSelectionVolumeByOffset(const VqTransform& offset);
    /// Carries the volumes into another coordinate system. False when one cannot be converted; the node is then of no
    /// use.
    bool convert(const SystemConversion& conversion);

    /// Only rectangles, lassos, slabs and plane sets can be loaded again, so a node with any other volume cannot.
    void onSave(CvqpClipNode* element) const;
    /// Restores the node only when it can be restored whole: every volume that the record counts is of a kind that
    /// loads and has its limit planes and a position of its own in range. Otherwise the node gets no volumes and clips
    /// nothing (its clip side becomes "inside"), since any part of its region would clip points that it showed.
    /// The node stands in the world frame until the next offset update.
    void onLoad(const ClipNode* record);

private:
    template <class Test>
    FilterResult combine(Test test) const;

    std::vector<SpatialFilter> m_entries;
    std::set<std::wstring> m_affectedScans;
    bool m_clipOutside = true;
};

} // namespace Calvenor::Vistrane::Engine
