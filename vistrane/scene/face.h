#pragma once

#include <vistrane/geometry/plane.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/scene/edge.h>
#include <vistrane/scene/render_vert.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

/// A flat, convex polygon of a mesh. Corners that run counter-clockwise, seen from outside, give an outward normal.
/// After changing corners call `calculatePlane`. Indices run below `getNumVerts` and are not checked.
class alFace {
public:
    alFace() = default;
    alFace(const alFace&) = default;
    alFace& operator=(const alFace&) = default;
    virtual ~alFace() = default;

    virtual int getNumVerts() const = 0;
    virtual int getNumEdges() const = 0;
    /// Turns the face over by reversing its corners.
    virtual void invert() = 0;
    /// Derives the plane from the first three corners, and with it the corners' normals, edges, centre and bounds.
    virtual void calculatePlane() = 0;
    virtual void calculateCenter() = 0;
    virtual VqVector3T<double>* getCenter() = 0;
    virtual XoGePlane* getPlane() = 0;
    virtual const XoGePlane& getPlane() const = 0;
    virtual alRenderVert* getVertices() = 0;
    virtual alRenderVert* getVertexAt(int index) = 0;
    /// The edge from corner `index` to the next.
    virtual alEdge* getEdgeAt(int index) = 0;
    virtual bool isPlanar() const = 0;
    /// The box around the corners, with a margin of 0.00375.
    virtual VqBox* getBounds() = 0;
    virtual void calculateBounds() = 0;
    virtual void setVertexAt(int index, const alRenderVert& vertex) = 0;
    virtual bool toBeRemoved() const = 0;
    virtual void setToRemoved(bool remove) = 0;
    /// Meets the unbounded line with the face. `hit` receives the point on the plane even when it misses the face.
    virtual bool intersectsRay(const VqVector3T<double>& origin, const VqVector3T<double>& direction,
                               VqVector3T<double>& hit) const = 0;
    /// Whether `point` lies over or under the face, allowing for a thin band around its edges.
    virtual bool pointInside(const VqVector3T<double>& point) const = 0;
    virtual void setSelected(bool selected) = 0;
    virtual bool isSelected() const = 0;
    virtual void setSelectionColor(const VqVector4T<float>& color) = 0;
    virtual const VqVector4T<float>& getSelectionColor() const = 0;
    virtual void setVertexSelectionColor(int index, const VqVector4T<float>& color) = 0;
    virtual const VqVector4T<float>& getVertexSelectionColor(int index) const = 0;
    /// Takes the corners of `other`, which has at least as many, and recalculates.
    virtual void copyFace(const alFace* other) = 0;

    const alRenderVert* getVertexAt(int index) const { return const_cast<alFace*>(this)->getVertexAt(index); }
    const VqVector3T<double>* getCenter() const { return const_cast<alFace*>(this)->getCenter(); }
    const VqBox* getBounds() const { return const_cast<alFace*>(this)->getBounds(); }
};

/// All that triangles and quads have in common. The edges of a copy point at the copy's own corners.
template <int Corners>
class PolygonFace : public alFace {
public:
    PolygonFace() = default;
    PolygonFace(const PolygonFace& source);
    PolygonFace& operator=(const PolygonFace& source);

    using alFace::getBounds;
    using alFace::getCenter;
    using alFace::getVertexAt;

    int getNumVerts() const override { return Corners; }
    int getNumEdges() const override { return Corners; }
    void invert() override;
    void calculatePlane() override;
    void calculateCenter() override;
    VqVector3T<double>* getCenter() override { return &m_parts.center; }
    XoGePlane* getPlane() override { return &m_parts.plane; }
    const XoGePlane& getPlane() const override { return m_parts.plane; }
    alRenderVert* getVertices() override { return m_parts.corners.data(); }
    alRenderVert* getVertexAt(int index) override { return &m_parts.corners[index]; }
    alEdge* getEdgeAt(int index) override { return &m_parts.edges[index]; }
    VqBox* getBounds() override { return &m_parts.bounds; }
    void calculateBounds() override;
    void setVertexAt(int index, const alRenderVert& vertex) override { m_parts.corners[index] = vertex; }
    bool toBeRemoved() const override { return m_parts.toBeRemoved; }
    void setToRemoved(bool remove) override { m_parts.toBeRemoved = remove; }
    bool intersectsRay(const VqVector3T<double>& origin, const VqVector3T<double>& direction,
                       VqVector3T<double>& hit) const override;
    bool pointInside(const VqVector3T<double>& point) const override;
    void setSelected(bool selected) override { m_parts.selected = selected; }
    bool isSelected() const override { return m_parts.selected; }
    void setSelectionColor(const VqVector4T<float>& color) override { m_parts.selectionColor = color; }
    const VqVector4T<float>& getSelectionColor() const override { return m_parts.selectionColor; }
    void setVertexSelectionColor(int index, const VqVector4T<float>& color) override {
        m_parts.cornerColors[index] = color;
    }
    const VqVector4T<float>& getVertexSelectionColor(int index) const override { return m_parts.cornerColors[index]; }
    void copyFace(const alFace* other) override;

private:
    struct Parts {
        std::array<alRenderVert, Corners> corners;
        std::array<alEdge, Corners> edges;
        XoGePlane plane;
        VqVector3T<double> center;
        VqBox bounds;
        VqVector4T<float> selectionColor;
        std::array<VqVector4T<float>, Corners> cornerColors;
        bool toBeRemoved = false;
        bool selected = false;
    };

    void rebindEdges(const PolygonFace& source);

    Parts m_parts;
};

extern template class PolygonFace<3>;
extern template class PolygonFace<4>;

class alRenderTriangle : public PolygonFace<3> {
public:
    bool isPlanar() const override { return true; }
};

class alRenderQuad : public PolygonFace<4> {
public:
    void calculatePlane() override;
    /// Whether the two halves lie in one plane.
    bool isPlanar() const override;

    /// Half 0 has corners 0, 1, 2 and half 1 has corners 0, 2, 3.
    alRenderTriangle* getTriangleAt(int index) { return &m_halves[index]; }
    /// Cuts the quad from the fraction `t` along `edge` across to the opposite edge, and keeps the part at the edge's
    /// start. The caller owns the other part and has yet to calculate its plane. Null unless `t` is 0.01 to 0.99.
    alRenderQuad* splitEdge(int edge, float t);
    /// Quads are not split into grids: `count` becomes 0 and the answer is null.
    alRenderQuad* splitQuad(int columns, int rows, int& count);

private:
    std::array<alRenderTriangle, 2> m_halves;
};

} // namespace Calvenor::Vistrane::Engine
