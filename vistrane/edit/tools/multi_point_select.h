#pragma once

#include <vistrane/edit/tools/point_select.h>

#include <cstdint>
#include <span>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class CvqpMultiSelection;
struct MultiSelectionNode;

/// An ordered list of tools that answers as one. A child whose selection type is `adding` adds what it selects, any
/// other takes it away again; later children override earlier ones. The children run their own common tests;
/// of the group's, only the tree list counts.
///
/// The constructors copy the given tools, or take them over when given as `OwnedTools`, skip null ones, and gather
/// their scans and bounding boxes. Groups may nest to any depth: every operation that a group passes on to its
/// children, and copying, destroying, saving and loading, goes through the nested groups without recursion, and a
/// group that holds no group needs no stack for it.
class MultiPointSelect : public alPointSelect {
public:
    using OwnedTools = std::vector<OwnedFilter<alPointSelect>>;

    MultiPointSelect() = default;
    explicit MultiPointSelect(VqEngineState* state);
    MultiPointSelect(VqEngineState* state, int selectionType, const std::vector<alPointSelect*>& tools);
    MultiPointSelect(const alPointSelect* const* tools, std::uint64_t count);
    MultiPointSelect(VqEngineState* state, const alPointSelect* const* tools, std::uint64_t count);
    /// Takes the tools over instead of copying them.
    MultiPointSelect(VqEngineState* state, int selectionType, OwnedTools tools);
    MultiPointSelect(const MultiPointSelect& other);
    MultiPointSelect& operator=(const MultiPointSelect& other);
    ~MultiPointSelect() override;

    /// The children, none of them null.
    std::vector<const alPointSelect*> getAllSelections() const;
    void setLayerIndexForAllSelections(int index);
    /// Sets the thickness of the children that are plane tools.
    void updatePlaneSelectThickness(double thickness);

    FilterResult checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    FilterResult checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const override;
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* container,
                            bool skipCommonChecks) const override;
    EngineSpatialFilter* getTransformed(const VqTransform&) const override { return nullptr; }
    MultiPointSelect* copy() const override;
    bool hasTriangleSelectionVolume() const override { return true; }
    /// The last child's volumes come first.
    std::vector<alTriangleSelectionVolume> getTriangleSelectionVolume() const override;

    /// These three are true when they are for some child.
    bool intersects(const alPointSelect* other) const override;
    bool intersects(const VqBox& box) const override;
    bool pointInLimitBox(const VqVector3f& point) const override;
    bool isBoundDefinitelyInside(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    bool boxTestsHoldForPoints() const override;
    /// Only when every member is.
    bool isSaved() const override;

    /// Sets that of the children too.
    void setLayerIndex(int index) override;
    using alPointSelect::getSelectionName;
    std::wstring getSelectionName() const override;
    /// Stops at the first child that answers false.
    bool updateVolumes(VqEngineState* state) override;
    bool followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem) override;
    /// Places every child that can be placed; false if one cannot.
    bool updateSelectionVolumesByOffset(const VqTransform& offset) override;

    void onSave(CvqpImpFilter* element) const override;
    void saveInto(CvqpMultiSelection& element) const;
    using alPointSelect::onLoad;
    /// A child record whose position is out of range or already taken is dropped.
    void onLoad(VqEngineState* state, MultiSelectionNode* record);

private:
    /// The ways through a group and the groups nested in it.
    struct Walks;
    /// A copy of `other` without its children.
    struct WithoutChildren {};
    MultiPointSelect(const MultiPointSelect& other, WithoutChildren);

    void setSelectionList(std::span<const alPointSelect* const> tools);
    void adoptSelectionList(OwnedTools tools);
    void gatherBounds();

    OwnedTools m_children;
};

} // namespace Calvenor::Vistrane::Engine
