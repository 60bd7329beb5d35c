/*
 * Maps a 3-D form to its 2-D counterpart, for entities that are made from a 2-D entity or tested
 * against its kind.
 */
#include <vistrane/geometry/entity_type.h>

XoGeEntityType flatFormOf(XoGeEntityType type) {
    using enum XoGeEntityType;
    switch (type) {
    case Entity3d:
        return Entity2d;
    case PointEnt3d:
        return PointEnt2d;
    case Position3d:
        return Position2d;
    case CircArc3d:
        return CircArc2d;
    case Curve3d:
        return Curve2d;
    case EllipArc3d:
        return EllipArc2d;
    case Line3d:
        return Line2d;
    case LinearEnt3d:
        return LinearEnt2d;
    case LineSeg3d:
        return LineSeg2d;
    case Ray3d:
        return Ray2d;
    case SplineEnt3d:
        return SplineEnt2d;
    case Polyline3d:
        return Polyline2d;
    case AugPolyline3d:
        return AugPolyline2d;
    case CompositeCurve3d:
        return CompositeCurve2d;
    case BoundBlock3d:
        return BoundBlock2d;
    case OffsetCurve3d:
        return OffsetCurve2d;
    // Forms not listed come back unchanged, 2-D ones among them: Line3d gives Line2d, and Line2d
    // gives Line2d again.
    default:
        return type;
    }
}
