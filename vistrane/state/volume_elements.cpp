/*
 * Turns planes, triangle volumes and cylinders into elements ready to be written, and decides
 * which planes and octree sizes can be restored. The constructors copy coefficients and corners
 * into plain fields, which `writeAttributes` puts out later. The two checks back the `readsBack`
 * overrides of the elements.
 */
#include <vistrane/state/volume_elements.h>

#include <cmath>
#include <limits>

namespace Calvenor::Vistrane::Engine {

bool planeReadsBack(const VqVector3d& normal, double distance) {
    const double length = normal.length();
    // `isnormal` turns down a length that is zero, subnormal, infinite or NaN, so the division is
    // never by zero. The quotient can still overflow: length 1e-100 with distance 1e300 gives
    // infinity, and the plane is refused.
    return std::isnormal(length) && std::isfinite(distance / length);
}

bool octreeCellCountReadsBack(std::int64_t count) {
    // 4294967295 / 4 = 1073741823 cells, or 4294967292 bytes; one cell more would need 2^32 bytes
    // and wrap to 0.
    constexpr std::int64_t mostCells = std::numeric_limits<std::uint32_t>::max() / sizeof(std::uint32_t);
    // A negative count fails too, so the -1 that marks an oversized octree is refused.
    return count >= 0 && count <= mostCells;
}

CvqpPlane::CvqpPlane(std::uint32_t index, const XoGePlane& plane) : Index(index) {
    plane.getCoefficients(X, Y, Z, D);
}

void CvqpPosition::writeAttributes(CxmlWriter* writer) const {
    LowerCaseVectorElement::writeAttributes(writer);
    if (EndPointType == EndPoint::Unstated)
        return;
    writeStringAttribute(writer, L"EndPointType",
                         EndPointType == EndPoint::Coordinate ? L"ENDPOINT_TYPE_COORD"
                         : EndPointType == EndPoint::Cylinder ? L"ENDPOINT_TYPE_CYLINDER"
                                                              : L"");
}

CvqpVolumeInfo::CvqpVolumeInfo(std::span<const alTriangleSelectionVolume> volumes, Corners corners) {
    // Added before the loop, so an empty span still gives a `VolumeLists` child, with `NumVolumes`
    // 0.
    CvqpVolumeLists& lists = addVolumeListsElement();
    for (const alTriangleSelectionVolume& volume : volumes) {
        CvqpVolume& element = lists.addVolume();
        // Numbers from 0 and counts in one step: three volumes get 0, 1 and 2, and `NumVolumes`
        // ends at 3.
        element.Index = NumVolumes++;
        element.addPlanes(volume.planes);
        if (corners == Corners::Omitted)
            continue;
        auto& points = element.add<CvqpPoints>();
        for (const auto& triangle : {volume.nearCorners, volume.farCorners})
            for (const VqVector3d& corner : triangle)
                points.addPosition(corner);
    }
}

CvqpPlaneInfo::CvqpPlaneInfo(const XoGePlane& plane, double thickness) : distance(thickness) {
    plane.getCoefficients(PlaneX, PlaneY, PlaneZ, PlaneDistance);
}

CvqpCylinderInfo::CvqpCylinderInfo(const VqCylinder& cylinder)
    : CenterX(cylinder.getOrigin().x), CenterY(cylinder.getOrigin().y), CenterZ(cylinder.getOrigin().z),
      DirectionX(cylinder.getAxisOfSymmetry().x), DirectionY(cylinder.getAxisOfSymmetry().y),
      DirectionZ(cylinder.getAxisOfSymmetry().z), Radius(cylinder.getRadius()) {}

} // namespace Calvenor::Vistrane::Engine
