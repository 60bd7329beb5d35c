#pragma once

#include <vistrane/platform/code.h>
#include <vistrane/platform/coordinates/units.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/text/string.h>

#include <memory>
#include <span>

namespace Calvenor::Vistrane::Foundation {

/// Converts between two coordinate systems. A system is named as PROJ accepts it ("EPSG:2993"), its axes are easting
/// and northing in its own unit, and no network is used. Until systems are set, every conversion is the identity.
///
/// Any number of threads may convert at once; `setCoordinateSystem` must not run beside them.
/// A conversion that fails answers `Failure` and leaves that point, box or plane as it was.
class VqSpatialReference {
public:
    VqSpatialReference();
    virtual ~VqSpatialReference();
    VqSpatialReference(const VqSpatialReference&) = delete;
    VqSpatialReference& operator=(const VqSpatialReference&) = delete;

    /// With `convertHeights` false z passes unchanged. Otherwise it changes unit, and datum too if both systems have
    /// heights; those of a map without any are in the map's unit. A failure keeps the systems that were set.
    VqCode setCoordinateSystem(const VqString& original, const VqString& target, bool convertHeights);
    bool convertsHeights() const { return m_convertsHeights; }

    /// `forward` goes from the source system to the target.
    VqCode transform(VqVector3d& point, bool forward = true) const;
    /// Much faster than one call for each point.
    VqCode transform(std::span<VqVector3d> points, bool forward = true) const;
    /// The bounds of the converted box, whose sides may bulge. An empty box stays empty.
    VqCode transformBounds(VqBox& box, bool forward = true) const;
    /// The plane that touches the converted one at its anchor point, with the same positive side. The anchor should
    /// lie among the points that matter: that of a plane made from coefficients may be a continent away.
    VqCode transformPlane(XoGePlane& plane, bool forward = true) const;

private:
    class ConverterPool;
    std::unique_ptr<ConverterPool> m_converters; // null for the identity
    bool m_convertsHeights = false;
};

/// Questions about coordinate systems and units. Any thread may ask.
class VqSpatialReferenceUtils {
public:
    static const VqSpatialReferenceUtils* getInstance();

    /// `Success`, `EmptyCoordinateSystem`, or `Failure` for a name that is not known.
    VqCode isValidCoordinateSystem(const VqString& name) const;
    /// 0 for an unknown unit.
    double getUnitInMeters(VqUnitType unit) const;
    /// PROJ's short name, such as "m" or "us-ft". `UnsupportedOption` for an unknown unit, with `identifier` untouched.
    VqCode getUnitIdentifier(VqUnitType unit, VqString& identifier) const;
};

} // namespace Calvenor::Vistrane::Foundation
