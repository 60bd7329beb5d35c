#pragma once

#include <vistrane/edit/tools/volume_select.h>
#include <vistrane/platform/math/oriented_box.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {

class CvqpMultiPlaneSelection;
struct MultiPlaneSelectionNode;

/// Selects what lies on or behind every plane of a list, such as the sides of a box. The normals point out.
class MultiPlaneSelect : public FilterSelect {
public:
    MultiPlaneSelect() = default;
    explicit MultiPlaneSelect(VqEngineState* state);
    MultiPlaneSelect(VqEngineState* state, int selectionType, const std::vector<XoGePlane>& planes);
    MultiPlaneSelect(VqEngineState* state, int selectionType, const VqOrientedBoundingBox& box);

    std::vector<XoGePlane> getPlanes() const;
    void setPlanes(const std::vector<XoGePlane>& planes);

    /// The common tests always run.
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* container,
                            bool skipCommonChecks) const override;
    MultiPlaneSelect* copy() const override;
    using FilterSelect::intersects;
    /// Whether the volume meets the bounding box of `other`.
    bool intersects(const alPointSelect* other) const override;
    using alPointSelect::getSelectionName;
    std::wstring getSelectionName() const override;
    void onSave(CvqpImpFilter* element) const override;
    void saveInto(CvqpMultiPlaneSelection& element) const;
    using alPointSelect::onLoad;
    void onLoad(VqEngineState* state, MultiPlaneSelectionNode* record);
};

} // namespace Calvenor::Vistrane::Engine
