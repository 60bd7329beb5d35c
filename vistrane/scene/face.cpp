/*
 * Implements triangles and quads as one template over the number of corners, plus what quads do
 * differently. The corners are the source data, and `calculatePlane` derives the plane, normals,
 * edges, centre and bounds from them. Edges point into the face's own corner array, which is why
 * copying needs extra work. A quad also keeps two triangles, refreshed by its own
 * `calculatePlane`, to tell whether it is flat.
 */
#include <vistrane/scene/face.h>

#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/scene/plane_intersection.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace Calvenor::Vistrane::Engine {

template <int Corners>
PolygonFace<Corners>::PolygonFace(const PolygonFace& source) : alFace(source), m_parts(source.m_parts) {
    rebindEdges(source);
}

template <int Corners>
PolygonFace<Corners>& PolygonFace<Corners>::operator=(const PolygonFace& source) {
    m_parts = source.m_parts;
    rebindEdges(source);
    return *this;
}

// Runs after the parts were copied, when the edges still point at the corners of `source`.
// Pointers to those corners are moved to the same index here; a pointer to anything else is kept.
// Without this the copy's edges would dangle once `source` is gone.
template <int Corners>
void PolygonFace<Corners>::rebindEdges(const PolygonFace& source) {
    for (alEdge& edge : m_parts.edges) {
        for (int i = 0; i < Corners; ++i) {
            if (edge.getP1() == &source.m_parts.corners[i])
                edge.setP1(&m_parts.corners[i]);
            if (edge.getP2() == &source.m_parts.corners[i])
                edge.setP2(&m_parts.corners[i]);
        }
        if (edge.getFace() == &source)
            edge.setFace(this);
    }
}

// Reversing the corners reverses the winding and so the normal. The call is virtual, so a quad
// rebuilds its halves as well.
template <int Corners>
void PolygonFace<Corners>::invert() {
    std::ranges::reverse(m_parts.corners);
    calculatePlane();
}

// Takes over the vertices alone: selection, colours and the removal mark stay as they were.
template <int Corners>
void PolygonFace<Corners>::copyFace(const alFace* other) {
    for (int i = 0; i < Corners; ++i)
        setVertexAt(i, *other->getVertexAt(i));
    calculatePlane();
}

template <int Corners>
void PolygonFace<Corners>::calculatePlane() {
    auto& corners = m_parts.corners;
    // The order of the points decides which way the normal faces. A quad's fourth corner has no
    // say in the plane.
    m_parts.plane =
        XoGePlane(toXoGePoint(corners[1].position), toXoGePoint(corners[0].position), toXoGePoint(corners[2].position));
    const VqVector3f normal(toVqVector(m_parts.plane.normal()));
    for (int i = 0; i < Corners; ++i) {
        corners[i].normal = normal;
        // The remainder closes the outline: the last edge of a triangle runs from corner 2 back to
        // corner 0.
        m_parts.edges[i].set(&corners[i], &corners[(i + 1) % Corners]);
        m_parts.edges[i].setFace(this);
    }
    calculateCenter();
    calculateBounds();
}

template <int Corners>
void PolygonFace<Corners>::calculateCenter() {
    VqVector3d sum;
    for (const alRenderVert& corner : m_parts.corners)
        sum += corner.position;
    m_parts.center = sum / Corners;
}

template <int Corners>
void PolygonFace<Corners>::calculateBounds() {
    constexpr double margin = 0.00375;
    // The box only grows while corners are added, so the old extent has to go first.
    m_parts.bounds.clear();
    for (const alRenderVert& corner : m_parts.corners)
        m_parts.bounds.updateBounds(corner.position);
    // Gives thickness to the box of a face that lies flat along an axis plane.
    m_parts.bounds.expand(margin);
}

template <int Corners>
bool PolygonFace<Corners>::intersectsRay(const VqVector3d& origin, const VqVector3d& direction, VqVector3d& hit) const {
    // The order matters: `pointInside` reads the `hit` that the plane test has just written.
    return intersectLineWithPlane(origin, direction, m_parts.plane, hit) && pointInside(hit);
}

template <int Corners>
bool PolygonFace<Corners>::pointInside(const VqVector3d& point) const {
    // A point is outside when it lies left of one edge and right of another. The measure is the distance from the
    // edge times the edge's length; quads judge it in single precision.
    using Measure = std::conditional_t<Corners == 4, float, double>;
    // As the measure grows with the edge's length, the band narrows on long edges: at length 2 it
    // is 0.000625 wide.
    constexpr double band = 0.00125;

    const VqVector3d normal = toVqVector(m_parts.plane.normal());
    bool right = false;
    bool left = false;
    for (int i = 0; i < Corners; ++i) {
        const VqVector3d& from = m_parts.corners[i].position;
        const VqVector3d& to = m_parts.corners[(i + 1) % Corners].position;
        // The cross product lies in the plane and points to the right of the edge, so height above
        // the face drops out. For the unit square (0,0), (1,0), (1,1), (0,1) with normal +z, the
        // point (2, 0.5) gives -0.5 at the first edge and 1 at the second, hence outside. The
        // point (0.5, 0.5) gives -0.5 at all four. Because only mixed signs count, either winding
        // works.
        const auto side = static_cast<Measure>((to - from).cross(normal).dot(point - from));
        right = right || side > band;
        left = left || side < -band;
    }
    return !(right && left);
}

// The member templates are defined in this source file, so other users link against these two
// instantiations.
template class PolygonFace<3>;
template class PolygonFace<4>;

void alRenderQuad::calculatePlane() {
    PolygonFace::calculatePlane();
    for (int half = 0; half < 2; ++half) {
        alRenderTriangle& triangle = m_halves[half];
        // Only positions pass to the halves; their normals come from their own `calculatePlane`.
        triangle.getVertexAt(0)->position = getVertexAt(0)->position;
        triangle.getVertexAt(1)->position = getVertexAt(half + 1)->position;
        triangle.getVertexAt(2)->position = getVertexAt(half + 2)->position;
        triangle.calculatePlane();
    }
}

// Compares the planes as of the last `calculatePlane`, not the corners as they are now.
bool alRenderQuad::isPlanar() const {
    return m_halves[0].getPlane().isSamePlaneAs(m_halves[1].getPlane());
}

alRenderQuad* alRenderQuad::splitEdge(int edge, float t) {
    constexpr float earliestCut = 0.01f;
    constexpr float latestCut = 0.99f;
    // Written as a negation so that a NaN is refused too.
    if (!(t >= earliestCut && t <= latestCut))
        return nullptr;

    // The corners in order from the start of the edge.
    const auto cornerAfter = [&](int steps) { return *getVertexAt((edge + steps) % 4); };
    // These are copies, since the quad's own corners are overwritten below.
    const std::array old{cornerAfter(0), cornerAfter(1), cornerAfter(2), cornerAfter(3)};
    alRenderVert onEdge;
    alRenderVert onOpposite;
    onEdge.lerp(old[0], old[1], t);
    // The opposite edge runs the other way, hence `1 - t`. With `t` = 0.25 the cut lies a quarter
    // of the way from `old[0]` to `old[1]`, and a quarter of the way from `old[3]` to `old[2]`.
    onOpposite.lerp(old[2], old[3], 1.0f - t);

    auto rest = std::make_unique<alRenderQuad>();
    // Both parts keep the winding of the whole, and in both the cut becomes edge 0, so edge
    // numbers from before the split no longer apply.
    std::ranges::copy(std::array{onOpposite, onEdge, old[1], old[2]}, rest->getVertices());
    std::ranges::copy(std::array{onEdge, onOpposite, old[3], old[0]}, getVertices());
    calculatePlane();
    return rest.release();
}

alRenderQuad* alRenderQuad::splitQuad(int /*columns*/, int /*rows*/, int& count) {
    count = 0;
    return nullptr;
}

} // namespace Calvenor::Vistrane::Engine
