/*
 * Keeps the process-wide list of association kinds and finds rows in it by name. The built-in rows
 * are made at the first call and later ones go in front of them, so a search from the front meets
 * the newest row of a name first. List nodes stay where they are when others are added, which
 * keeps the row pointers held by links valid.
 */
#include <vistrane/geometry/association.h>

#include <algorithm>
#include <forward_list>

namespace {

using Rows = std::forward_list<XoGeAssocType>;

Rows builtInRows() {
    using enum XoGeEntityType;
    constexpr int many = XoGeAssocType::unlimited;
    Rows rows;
    // A is always the dependant. A cache, on side B, hears of the changes of what it describes.
    const auto addDependant = [&](std::string_view name, XoGeEntityType a, XoGeEntityType b, int minB, int maxB) {
        // Only side A is notified, so a link keeps a released B alive for its dependant, but not a
        // released A.
        rows.push_front({std::string(name), a, b, 0, many, minB, maxB, true, false});
    };
    const auto addCache = [&](std::string_view name, XoGeEntityType a, XoGeEntityType b, int maxB) {
        // Both sides are notified, so a link holds either object after its release until the other
        // is released too.
        rows.push_front({std::string(name), a, b, 0, 1, 0, maxB, true, true});
    };
    addDependant(XoGeAssoc::pointOnCurve, PointOnCurve3d, Curve3d, 1, 1);
    addDependant(XoGeAssoc::pointOnSurface, PointOnSurface, Surface, 1, 1);
    addDependant(XoGeAssoc::exactOffsetCurve, Curve3d, Curve3d, 0, many);
    addDependant(XoGeAssoc::exactOffsetSurface, OffsetSurface, Surface, 1, 1);
    addDependant(XoGeAssoc::compositePiece, CompositeCurve3d, Curve3d, 1, many);
    addDependant(XoGeAssoc::curveCurveInt, CurveCurveInt3d, Curve3d, 2, 2);
    addCache(XoGeAssoc::samplePoints, Curve3d, AugPolyline3d, many);
    addCache(XoGeAssoc::intervalBoundBlock, Curve3d, IntervalBoundBlock, many);
    addCache(XoGeAssoc::sampleData, Curve3d, CurveSampleData, many);
    addDependant(XoGeAssoc::invalidArc, CompositeCurve3d, EllipArc3d, 0, many);
    addCache(XoGeAssoc::externalObject, Entity3d, ExternalObject, 1);
    addDependant(XoGeAssoc::curveSurfaceInt, CurveSurfaceInt, Entity3d, 2, 2);
    addDependant(XoGeAssoc::surfaceSurfaceInt, SurfaceSurfaceInt, Surface, 2, 2);
    return rows;
}

/// Never destroyed: the links of a host's static entities may outlive every static of the library.
Rows& rows() {
    static Rows& all = *new Rows(builtInRows());
    return all;
}

} // namespace

const XoGeAssocType* XoGeAssocTypeRegistry::find(std::string_view name) {
    const auto row = std::ranges::find(rows(), name, &XoGeAssocType::name);
    return row == rows().end() ? nullptr : &*row;
}

// Copies the row. An older row of the same name stays in the list for the links that refer to it.
void XoGeAssocTypeRegistry::add(const XoGeAssocType& row) {
    rows().push_front(row);
}
