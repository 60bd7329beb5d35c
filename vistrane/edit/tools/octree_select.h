#pragma once

#include <vistrane/edit/tools/volume_select.h>
#include <vistrane/filter/octree_select_filter.h>

#include <memory>

namespace Calvenor::Vistrane::Engine {

class CvqpOctreeSelection;
struct OctreeSelectionNode;

/// Selects what lies in the included cells of an octree; without one, all that passes the common tests.
/// The cells stay in the global frame in which the tool was made: after an offset, points and boxes are carried there.
class OctreeSelect : public VolumeSelect {
public:
    OctreeSelect() = default;
    /// Its updates answer false until it has a filter.
    explicit OctreeSelect(VqEngineState* state);
    OctreeSelect(VqEngineState* state, int selectionType);

    void setFilter(std::unique_ptr<VqOctreeStructureVec> cells);
    /// A copy of the cells, or null.
    std::unique_ptr<VqOctreeStructureVec> getFilter() const;
    /// The root cell's corner and edge; zero without cells.
    VqVector3d getMinPoint() const;
    double getSize() const;
    /// Carries a point into the frame of the cells before it is tested; boxes go by their carried corners.
    const VqTransform& getOctreeTransform() const { return m_toOctree; }

    EngineSpatialFilter* getTransformed(const VqTransform& transform) const override;
    OctreeSelect* copy() const override;
    using VolumeSelect::intersects;
    /// Whether the cells meet the bounding box of `other`.
    bool intersects(const alPointSelect* other) const override;
    using alPointSelect::getSelectionName;
    std::wstring getSelectionName() const override;
    bool updateVolumes(VqEngineState* state) override;
    bool updateSelectionVolumesByOffset(const VqTransform& offset) override;
    void onSave(CvqpImpFilter* element) const override;
    void saveInto(CvqpOctreeSelection& element) const;
    using alPointSelect::onLoad;
    /// Takes the cells out of the record.
    void onLoad(VqEngineState* state, OctreeSelectionNode* record);

private:
    FilterResult checkVolume(const VqBox& box) const override;
    bool volumeContains(const VqVector3d& point) const override;

    std::optional<OctreeSelectFilter> m_filter;
    VqTransform m_toOctree;
};

} // namespace Calvenor::Vistrane::Engine
