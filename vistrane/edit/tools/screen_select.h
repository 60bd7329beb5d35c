#pragma once

#include <vistrane/edit/tools/volume_select.h>

#include <span>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class alRenderTriangle;
class CvqpLassoSelection;
class CvqpRectangleSelection;
struct LassoSelectionNode;
struct RectangleSelectionNode;

/// What the rectangle and the lasso share: they select what lies behind some screen triangles, as deep as the limit
/// box reaches. Without volumes they select nothing.
///
/// A triangle's vertices are pixels of the active viewport, counted from the top left, and run clockwise on screen.
class ScreenSelect : public FilterSelect {
public:
    bool hasTriangleSelectionVolume() const override { return true; }
    std::vector<alTriangleSelectionVolume> getTriangleSelectionVolume() const override;
    /// The same without a copy.
    std::span<const alTriangleSelectionVolume> getVolumes() const;

    using FilterSelect::intersects;
    bool intersects(const alPointSelect* other) const override;
    bool isBoundDefinitelyInside(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    bool updateVolumes(VqEngineState* state) override;
    bool updateSelectionVolumesByOffset(const VqTransform& offset) override;

protected:
    using FilterSelect::FilterSelect;

    FilterResult checkVolume(const VqBox& box) const override;
    bool volumeContains(const VqVector3d& point) const override;
    virtual Volume makeFilter(std::span<const alTriangleSelectionVolume> volumes) const = 0;

    /// Sweeps the triangle through the active viewport's view, and grows the bounding box to hold the result.
    alTriangleSelectionVolume extractVolume(VqEngineState* state, alRenderTriangle* triangle);
    void assignVolumes(std::span<const alTriangleSelectionVolume> volumes);
    template <class Element>
    void saveVolumes(Element& element) const;
};

/// Selects what lies behind a rectangle on the screen.
class alRectanglePointSelect : public ScreenSelect {
public:
    alRectanglePointSelect() = default;
    explicit alRectanglePointSelect(VqEngineState* state, int selectionType = adding);

    /// Reads the first two triangles, whatever `count` says. Without an active viewport nothing changes.
    void setFromTriangleList(VqEngineState* state, alRenderTriangle* triangles, int count);
    /// Ignores any number of volumes but two. The bounding box stays as it is.
    void setRectangleVolumes(const std::vector<alTriangleSelectionVolume>& volumes);

    alRectanglePointSelect* copy() const override;
    using alPointSelect::getSelectionName;
    std::wstring getSelectionName() const override;
    /// Writes nothing until the volumes are set.
    void onSave(CvqpImpFilter* element) const override;
    void saveInto(CvqpRectangleSelection& element) const;
    using alPointSelect::onLoad;
    void onLoad(VqEngineState* state, RectangleSelectionNode* record);

private:
    Volume makeFilter(std::span<const alTriangleSelectionVolume> volumes) const override;
};

/// Selects what lies behind a free outline on the screen, which the host has split into triangles.
class alLassoPointSelect : public ScreenSelect {
public:
    alLassoPointSelect() = default;
    explicit alLassoPointSelect(VqEngineState* state, int selectionType = adding);

    /// Without an active viewport nothing changes.
    void setFromTriangleList(VqEngineState* state, const std::vector<alRenderTriangle*>& triangles);
    /// The bounding box stays as it is.
    void setVolumes(const std::vector<alTriangleSelectionVolume>& volumes) { assignVolumes(volumes); }

    alLassoPointSelect* copy() const override;
    using ScreenSelect::intersects;
    bool intersects(const VqBox& box) const override;
    using alPointSelect::getSelectionName;
    std::wstring getSelectionName() const override;
    void onSave(CvqpImpFilter* element) const override;
    void saveInto(CvqpLassoSelection& element) const;
    using alPointSelect::onLoad;
    void onLoad(VqEngineState* state, LassoSelectionNode* record);

private:
    Volume makeFilter(std::span<const alTriangleSelectionVolume> volumes) const override;
};

} // namespace Calvenor::Vistrane::Engine
