#pragma once

#include <vistrane/edit/tools/point_select.h>
#include <vistrane/filter/geometry_volume_filter.h>

namespace Calvenor::Vistrane::Engine {

/// A tool that selects what passes the common tests and lies in one volume.
class VolumeSelect : public alPointSelect {
public:
    FilterResult checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    FilterResult checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const override;
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* container,
                            bool skipCommonChecks) const override;
    using alPointSelect::intersects;
    bool intersects(const VqBox& box) const override;

protected:
    using alPointSelect::alPointSelect;

    virtual FilterResult checkVolume(const VqBox& box) const = 0;
    virtual bool volumeContains(const VqVector3d& point) const = 0;
};

/// A tool whose volume is a geometry-volume filter in a current and an original form.
/// Until its volume is set it selects all that passes the common tests, and its updates answer false.
class FilterSelect : public VolumeSelect {
public:
    /// Moves the volume alone: the limit box, the clip copy and the bounding box stay.
    EngineSpatialFilter* getTransformed(const VqTransform& transform) const override;
    FilterSelect* copy() const override = 0;
    bool updateVolumes(VqEngineState* state) override;
    bool updateSelectionVolumesByOffset(const VqTransform& offset) override;
    bool hasVolume() const { return static_cast<bool>(m_current); }

protected:
    /// Only ever replaced, so copies of a tool share it.
    using Volume = VqSharedPtr<const GeometryVolumeFilter>;

    using VolumeSelect::VolumeSelect;

    FilterResult checkVolume(const VqBox& box) const override;
    bool volumeContains(const VqVector3d& point) const override;

    /// Rebuilds the original form from `current`, then the current form from the original one, as loading does.
    void setVolume(Volume current);
    void updateOriginalVolume();

    /// Null without a volume.
    template <class Filter>
    const Filter* current() const {
        return static_cast<const Filter*>(m_current.get());
    }
    template <class Filter>
    const Filter* original() const {
        return static_cast<const Filter*>(m_original.get());
    }

private:
    Volume m_current;
    Volume m_original;
};

} // namespace Calvenor::Vistrane::Engine
