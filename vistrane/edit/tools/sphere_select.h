/*
 * Declares a selection tool whose volume is the union of its spheres, on top of the common tests
 * that VolumeSelect applies. The spheres are handed in and out in the current form, and the tool
 * keeps an original form beside it for later offsets.
 */
#pragma once

#include <vistrane/edit/tools/volume_select.h>
#include <vistrane/filter/sphere_spatial_filter.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {

class CvqpSphereSelection;
struct SphereSelectionNode;

/// Selects what lies in or on any of its spheres, and so nothing without one.
class alSphereSelect : public VolumeSelect {
public:
    alSphereSelect() = default;
    explicit alSphereSelect(VqEngineState* state);
    alSphereSelect(VqEngineState* state, int selectionType, const std::vector<alSphereSelectionVolume>& spheres);

    /// Appends the spheres to those the tool has.
    void setSphereVolumes(const std::vector<alSphereSelectionVolume>& spheres);
    // Returns a new list built from the current form, so offsets applied so far show in it.
    std::vector<alSphereSelectionVolume> getSphereSelectionVolume() const;

    // The caller owns the returned tool; this one stays unchanged.
    EngineSpatialFilter* getTransformed(const VqTransform& transform) const override;
    alSphereSelect* copy() const override;
    using VolumeSelect::intersects;
    /// Always false.
    bool intersects(const alPointSelect* other) const override;
    using alPointSelect::getSelectionName;
    std::wstring getSelectionName() const override;
    bool updateVolumes(VqEngineState* state) override;
    bool updateSelectionVolumesByOffset(const VqTransform& offset) override;
    /// Writes nothing without spheres.
    void onSave(CvqpImpFilter* element) const override;
    void saveInto(CvqpSphereSelection& element) const;
    using alPointSelect::onLoad;
    void onLoad(VqEngineState* state, SphereSelectionNode* record);

private:
    FilterResult checkVolume(const VqBox& box) const override;
    bool volumeContains(const VqVector3d& point) const override;
    // Unlike setSphereVolumes, drops the spheres the tool had.
    void replaceSpheres(const std::vector<alSphereSelectionVolume>& spheres);

    // The base for each offset, which reads it but does not change it. Must match m_current in
    // length and order.
    std::vector<alSphereSelectionVolume> m_original;
    // What the box and point tests read.
    std::vector<SphereSpatialFilter> m_current;
};

} // namespace Calvenor::Vistrane::Engine
