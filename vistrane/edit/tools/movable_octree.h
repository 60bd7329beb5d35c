#pragma once

#include <vistrane/filter/octree_select_filter.h>
#include <vistrane/platform/math/transform.h>

namespace Calvenor::Vistrane::Engine {

/// An octree volume that follows `transformBy`. Its cells cannot move, so points and boxes are carried to them.
class MovableOctree : public OctreeSelectFilter {
public:
    explicit MovableOctree(const OctreeSelectFilter& cells) : OctreeSelectFilter(cells) {}
    /// `toCells` carries a point of this volume's frame into that of the cells.
    MovableOctree(const OctreeSelectFilter& cells, const VqTransform& toCells)
        : OctreeSelectFilter(cells), m_toCells(toCells) {}

    FilterResult checkBox(const VqBox& box) const override {
        return OctreeSelectFilter::checkBox(box.getTransformed(m_toCells));
    }
    FilterResult checkPoint(const VqVector3d& point) const override {
        return OctreeSelectFilter::checkPoint(m_toCells * point);
    }
    VqSpatialFilter& transformBy(const VqTransform& transform) override {
        m_toCells = m_toCells * transform.getInverse();
        return *this;
    }
    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override { return makeShared<MovableOctree>(*this); }

private:
    VqTransform m_toCells;
};

} // namespace Calvenor::Vistrane::Engine
