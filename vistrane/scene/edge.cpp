/*
 * Compares edges by the positions of their ends, not by vertex pointers, so edges of faces that
 * hold separate corners can still match.
 */
#include <vistrane/scene/edge.h>

#include <vistrane/platform/math/math.h>

namespace Calvenor::Vistrane::Engine {
namespace {

bool coincide(const alRenderVert* a, const alRenderVert* b, float tolerance) {
    return VqMath::equals(a->position, b->position, tolerance);
}

} // namespace

// Both vertices must exist, as their positions are read here. The centre is a snapshot: moving a
// vertex later does not update it.
void alEdge::set(alRenderVert* p1, alRenderVert* p2) {
    m_p1 = p1;
    m_p2 = p2;
    m_center = (p1->position + p2->position) * 0.5;
}

bool alEdge::isShared(const alEdge* other, float tolerance) const {
    return coincide(other->m_p1, m_p1, tolerance) || coincide(other->m_p1, m_p2, tolerance) ||
           coincide(other->m_p2, m_p1, tolerance) || coincide(other->m_p2, m_p2, tolerance);
}

// Two adjoining faces with the same winding run along their common side in opposite directions, A
// to B and B to A. The second pair of tests catches that.
bool alEdge::equals(const alEdge* other, float tolerance) const {
    return (coincide(other->m_p1, m_p1, tolerance) && coincide(other->m_p2, m_p2, tolerance)) ||
           (coincide(other->m_p1, m_p2, tolerance) && coincide(other->m_p2, m_p1, tolerance));
}

bool alEdge::contains(const VqVector3d* point) const {
    constexpr float tolerance = 0.01f;
    return VqMath::equals(*point, m_p1->position, tolerance) || VqMath::equals(*point, m_p2->position, tolerance);
}

} // namespace Calvenor::Vistrane::Engine
