#pragma once

#include <vistrane/edit/tools/volume_select.h>

namespace Calvenor::Vistrane::Engine {

class CvqpPlaneSelection;
struct PlaneSelectionNode;

/// Selects a slab: the points nearer to a plane than the thickness, on either side.
class alPlaneSelect : public FilterSelect {
public:
    alPlaneSelect() = default;
    explicit alPlaneSelect(VqEngineState* state);
    alPlaneSelect(VqEngineState* state, int selectionType, const XoGePlane& plane, double thickness);
    /// The plane through three points.
    alPlaneSelect(VqEngineState* state, int selectionType, const VqVector3d* points, double thickness);

    void setPlaneInfo(const XoGePlane& plane, double thickness);
    /// Nothing changes without a plane.
    void setPlaneThickness(double thickness);
    /// The thickness and the plane; 0 and the XY plane until they are set.
    double getDistance() const;
    XoGePlane getPlane() const;

    alPlaneSelect* copy() const override;
    using FilterSelect::intersects;
    /// Two slabs always count as meeting.
    bool intersects(const alPointSelect* other) const override;
    using alPointSelect::getSelectionName;
    std::wstring getSelectionName() const override;
    /// Writes nothing without a plane.
    void onSave(CvqpImpFilter* element) const override;
    void saveInto(CvqpPlaneSelection& element) const;
    using alPointSelect::onLoad;
    void onLoad(VqEngineState* state, PlaneSelectionNode* record);
};

} // namespace Calvenor::Vistrane::Engine
