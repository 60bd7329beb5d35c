#pragma once

#include <vistrane/platform/api/spatial_filter.h>
#include <vistrane/platform/filters/selection_volume.h>
#include <vistrane/platform/filters/spatial_filter.h>

#include <atomic>
#include <vector>

namespace Calvenor::Vistrane::Engine {
class CvqpGeometryVolumeFilter;
}

namespace Calvenor::Vistrane::Data {

struct GeometryVolumeFilterNode;

/// The base of the engine's own volumes: a spatial filter with a role, a saved form and a form for the host.
/// The tests take no lock and allocate nothing; a filter must not be changed while it is being tested.
class GeometryVolumeFilter : public VqSpatialFilter {
public:
    using GeoVolumeType = Foundation::GeoVolumeType;

    bool isGeoVolType(GeoVolumeType type) const { return getGeoVolType() == type; }
    GeoVolumeType getGeoVolType() const { return m_type.load(std::memory_order_relaxed); }
    void setGeoVolType(GeoVolumeType type) { m_type.store(type, std::memory_order_relaxed); }

    /// Deletes this object.
    virtual void free() { delete this; }

    /// Adds the volume to `element`, whose order and id the caller fills. Spheres and octrees add nothing.
    virtual void onSave(Engine::CvqpGeometryVolumeFilter* element) const;
    /// Takes the role alone; each kind has an `onLoad` for its own record. A null record changes nothing.
    virtual void onLoad(const GeometryVolumeFilterNode* record);

    /// A copy of the volume as it is now, behind the public interface. Empty for an octree.
    virtual VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() = 0;

    /// The volumes of a region that was drawn on the screen.
    virtual bool hasTriangleSelectionVolumes() const { return false; }
    virtual std::vector<alTriangleSelectionVolume> getTriangleSelectionVolumes() const { return {}; }

    /// `clone`, for a caller that goes on using the copy as a volume.
    virtual VqSharedPtr<GeometryVolumeFilter> cloneVolume() const = 0;
    VqSharedPtr<VqSpatialFilter> clone() const final { return cloneVolume(); }

protected:
    explicit GeometryVolumeFilter(GeoVolumeType type = GeoVolumeType::Add) : m_type(type) {}
    GeometryVolumeFilter(const GeometryVolumeFilter& other) : VqSpatialFilter(other), m_type(other.getGeoVolType()) {}
    GeometryVolumeFilter& operator=(const GeometryVolumeFilter& other) {
        setGeoVolType(other.getGeoVolType());
        return *this;
    }

    /// Whether `box` is so small that it is tested as its minimum corner.
    static bool isPoint(const VqBox& box);

private:
    std::atomic<GeoVolumeType> m_type;
};

} // namespace Calvenor::Vistrane::Data
