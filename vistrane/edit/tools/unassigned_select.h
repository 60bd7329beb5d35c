#pragma once

#include <vistrane/edit/tools/point_select.h>

namespace Calvenor::Vistrane::Engine {

/// Selects every point of the scans that are *not* in its tree list. It answers "outside" for every box, so it acts
/// only where points are tested one by one; a tree that holds it answers "intersects" for a box in its place, so that
/// a pass asks the points.
///
/// It is never saved, so it enters only the temporary selection: a commit of it, or of a group that holds it, is
/// refused, as is a merge of a tree that holds it into a region or into deletion, and no clip volume is made of it.
class UnassignedPointSelect : public alPointSelect {
public:
    explicit UnassignedPointSelect(VqEngineState* state, int selectionType = adding);

    FilterResult checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    FilterResult checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const override;
    /// "Outside" without a container.
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* container,
                            bool skipCommonChecks) const override;
    EngineSpatialFilter* getTransformed(const VqTransform&) const override { return nullptr; }
    UnassignedPointSelect* copy() const override;
    bool intersects(const alPointSelect*) const override { return false; }
    /// Whether the box meets the project's bounds as they were when the tool was made.
    bool intersects(const VqBox& box) const override;
    void onSave(CvqpImpFilter*) const override {}
    using alPointSelect::getSelectionName;
    std::wstring getSelectionName() const override;
    bool boxTestsHoldForPoints() const override { return false; }
    bool isSaved() const override { return false; }

private:
    VqBox m_projectBounds;
};

} // namespace Calvenor::Vistrane::Engine
