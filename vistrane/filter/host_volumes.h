/*
 * Gives the host self-contained copies of the engine's volumes. The base class seals the public
 * tests and `getTransformed`, and routes them to three private hooks that each kind fills in: a
 * point test, a box test and a move. Rectangle and fence share one class built around a triangle
 * volume set and differ in the shape they pass to it. The fields have no lock, so a setter must
 * not run while another thread tests the same object.
 */
#pragma once

// The geometry volumes behind the public interface, as `toAVqSpatialFilter` hands them out. Each is a copy that does
// not follow later changes of the engine's filter.

#include <vistrane/filter/triangle_volume_set.h>
#include <vistrane/platform/api/spatial_filter.h>
#include <vistrane/platform/filters/cylinder_filter.h>

#include <span>
#include <vector>

namespace Calvenor::Vistrane::Data {

class AVqGeometryVolumeFilter : public AVqSpatialFilter {
public:
    /// The role, which copies and moved copies keep.
    GeoVolumeType getGeoVolType() const { return m_type; }

    /// A box whose corners are the same is tested as a point.
    FilterResult checkBox(const double* min, const double* max) const final;
    FilterResult checkPoint(const double* xyz) const final;
    AVqSpatialFilter* getTransformed(const VqTransform& transform) const final;
    // Declared again to narrow the return type, so that `getTransformed` can call `moveBy` on the
    // copy without a cast. Each concrete kind must override it with its own type, or its copies
    // would lose their kind.
    AVqGeometryVolumeFilter* clone() const override = 0;
    // Works only for an object made by `new`, and the pointer must not be used afterwards.
    void free() final { delete this; }

    /// The volumes of a region that was drawn on the screen.
    virtual bool hasTriangleSelectionVolumes() const { return false; }
    virtual std::vector<alTriangleSelectionVolume> getTriangleSelectionVolumes() const { return {}; }

protected:
    explicit AVqGeometryVolumeFilter(GeoVolumeType type) : m_type(type) {}

private:
    // Also answers for a box whose two corners are equal, through `checkPoint`.
    virtual bool contains(const VqVector3d& point) const = 0;
    // `checkBox` calls this only when the corners of the box differ, so a kind need not handle a
    // box that is a single point.
    virtual FilterResult classify(const VqBox& box) const = 0;
    /// Radii and thicknesses stay as they are.
    virtual void moveBy(const VqTransform& transform) = 0;

    // It has no setter: the role is fixed at construction, and `clone` carries it over with the
    // other fields.
    GeoVolumeType m_type;
};

/// An endless cylinder.
class GVCircleSpatialFilter : public AVqGeometryVolumeFilter {
public:
    // The axis may have any length, as the constructor normalises it; `center` is any point on the
    // axis.
    GVCircleSpatialFilter(const VqVector3d& center, const VqVector3d& axis, double radius,
                          GeoVolumeType type = GeoVolumeType::Add);

    GVCircleSpatialFilter* clone() const override { return new GVCircleSpatialFilter(*this); }

    // Read from the filter and not kept beside it, so the radius shown and the radius tested
    // cannot drift apart.
    virtual double getRadius() const { return m_filter.getCylinder().getRadius(); }
    virtual void setRadius(double radius);

private:
    bool contains(const VqVector3d& point) const override;
    FilterResult classify(const VqBox& box) const override;
    void moveBy(const VqTransform& transform) override;

    // Cannot be edited in part here: `setRadius` and `moveBy` both replace it with a new filter.
    VqCylinderSpatialFilter m_filter;
};

// A ball given by centre and radius. Both tests read the two fields afresh on each call, so a
// setter takes effect with the next test and nothing has to be rebuilt.
class GVSphereSpatialFilter : public AVqGeometryVolumeFilter {
public:
    GVSphereSpatialFilter(const VqVector3d& center, double radius, GeoVolumeType type = GeoVolumeType::Add)
        : AVqGeometryVolumeFilter(type), m_center(center), m_radius(radius) {}

    GVSphereSpatialFilter* clone() const override { return new GVSphereSpatialFilter(*this); }

    virtual double getRadius() const { return m_radius; }
    virtual void setRadius(double radius) { m_radius = radius; }
    virtual VqVector3d getCenter() const { return m_center; }
    virtual void setCenter(const VqVector3d& center) { m_center = center; }

private:
    bool contains(const VqVector3d& point) const override;
    FilterResult classify(const VqBox& box) const override;
    // Moves the centre alone. A scale by 2 takes a centre at (1,0,0) to (2,0,0) and leaves a
    // radius of 5 at 5.
    void moveBy(const VqTransform& transform) override;

    VqVector3d m_center;
    double m_radius;
};

// The shared part of the regions drawn on the screen. It leaves `clone` open and hides its
// constructor, so only the derived kinds can be created.
class GVScreenRegionFilter : public AVqGeometryVolumeFilter {
public:
    bool hasTriangleSelectionVolumes() const override { return true; }
    // Reads the same set that `moveBy` transforms, so a moved copy reports its moved volumes and
    // not the ones it was built from.
    std::vector<alTriangleSelectionVolume> getTriangleSelectionVolumes() const override { return m_region.volumes(); }

protected:
    GVScreenRegionFilter(TriangleVolumeSet::Shape shape, std::span<const alTriangleSelectionVolume> volumes,
                         GeoVolumeType type)
        : AVqGeometryVolumeFilter(type), m_region(shape, volumes) {}

private:
    bool contains(const VqVector3d& point) const override { return m_region.contains(point); }
    FilterResult classify(const VqBox& box) const override { return m_region.classify(box); }
    void moveBy(const VqTransform& transform) override { m_region.transformBy(transform); }

    // The one piece of state behind both tests, the move and the reported volumes, which keeps
    // them in step.
    TriangleVolumeSet m_region;
};

// Passes `Convex`, since a rectangle has no inward corner.
class GVRectangleSelectFilter : public GVScreenRegionFilter {
public:
    GVRectangleSelectFilter(std::span<const alTriangleSelectionVolume> volumes, GeoVolumeType type)
        : GVScreenRegionFilter(TriangleVolumeSet::Shape::Convex, volumes, type) {}

    GVRectangleSelectFilter* clone() const override { return new GVRectangleSelectFilter(*this); }
};

// Passes `Concave`, since the outline of a fence may turn inward, as an L does.
class GVFenceSelectFilter : public GVScreenRegionFilter {
public:
    GVFenceSelectFilter(std::span<const alTriangleSelectionVolume> volumes, GeoVolumeType type)
        : GVScreenRegionFilter(TriangleVolumeSet::Shape::Concave, volumes, type) {}

    GVFenceSelectFilter* clone() const override { return new GVFenceSelectFilter(*this); }
};

/// A slab whose thickness is half its width.
class GVPlaneSelectFilter : public AVqGeometryVolumeFilter {
public:
    // `thickness` reaches from the middle plane to one face: 1.5 makes a slab 3 wide, with the
    // plane halfway through it.
    GVPlaneSelectFilter(const XoGePlane& plane, double thickness, GeoVolumeType type)
        : AVqGeometryVolumeFilter(type), m_middle(HalfSpace::behind(plane)), m_thickness(thickness) {}

    GVPlaneSelectFilter* clone() const override { return new GVPlaneSelectFilter(*this); }

private:
    bool contains(const VqVector3d& point) const override;
    FilterResult classify(const VqBox& box) const override;
    void moveBy(const VqTransform& transform) override;

    // Kept as a half space for its origin and normal; the slab lies on both sides of it.
    HalfSpace m_middle;
    double m_thickness;
};

/// A plane set. Unlike `MultiPlaneFilter` it takes a box that touches a plane to be cut by it.
class GVMultiPlaneFilter : public AVqGeometryVolumeFilter {
public:
    GVMultiPlaneFilter(std::span<const XoGePlane> planes, GeoVolumeType type);

    GVMultiPlaneFilter* clone() const override { return new GVMultiPlaneFilter(*this); }

private:
    bool contains(const VqVector3d& point) const override;
    FilterResult classify(const VqBox& box) const override;
    void moveBy(const VqTransform& transform) override;

    // One entry for each plane of the constructor's list, in the same order.
    std::vector<HalfSpace> m_sides;
};

} // namespace Calvenor::Vistrane::Data
