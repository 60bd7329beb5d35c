/*
 * Keeps its plane and thickness in a `PlaneSelectFilter`, which every change replaces with a new
 * one instead of altering it. The getters read the current filter and fall back to defaults when
 * there is none. Intersection is mostly left to the other tool.
 */
#include <vistrane/edit/tools/plane_select.h>

#include <vistrane/edit/tools/overlap.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/filter/plane_select_filter.h>

namespace Calvenor::Vistrane::Engine {

alPlaneSelect::alPlaneSelect(VqEngineState* state) : FilterSelect(state) {}

alPlaneSelect::alPlaneSelect(VqEngineState* state, int selectionType, const XoGePlane& plane, double thickness)
    : FilterSelect(state, selectionType) {
    setPlaneInfo(plane, thickness);
}

alPlaneSelect::alPlaneSelect(VqEngineState* state, int selectionType, const VqVector3d* points, double thickness)
    : FilterSelect(state, selectionType) {
    // The filter is made with `Add` whatever `selectionType` is; the type itself goes to the base
    // class.
    setVolume(makeShared<PlaneSelectFilter>(points, thickness, GeoVolumeType::Add));
}

void alPlaneSelect::setPlaneInfo(const XoGePlane& plane, double thickness) {
    setVolume(makeShared<PlaneSelectFilter>(plane, thickness, GeoVolumeType::Add));
}

void alPlaneSelect::setPlaneThickness(double thickness) {
    // Without a volume there is no plane to keep, so the thickness is dropped.
    if (hasVolume())
        setPlaneInfo(getPlane(), thickness);
}

double alPlaneSelect::getDistance() const {
    return hasVolume() ? current<PlaneSelectFilter>()->getPlaneThickness() : 0.0;
}

XoGePlane alPlaneSelect::getPlane() const {
    return hasVolume() ? current<PlaneSelectFilter>()->getPlaneEq() : XoGePlane();
}

bool alPlaneSelect::intersects(const alPointSelect* other) const {
    // Two planes count as meeting without a geometric test, even parallel ones.
    if (dynamic_cast<const alPlaneSelect*>(other))
        return true;
    // Null fails each cast, so `other` is not dereferenced then.
    return (dynamic_cast<const ScreenSelect*>(other) || decidesIntersectionItself(other)) && other->intersects(this);
}

alPlaneSelect* alPlaneSelect::copy() const {
    return new alPlaneSelect(*this);
}

std::wstring alPlaneSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::Plane);
}

} // namespace Calvenor::Vistrane::Engine
