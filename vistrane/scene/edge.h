#pragma once

#include <vistrane/scene/render_vert.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

class alFace;

/// A side of a face. It owns neither its two vertices nor the face, and a copy points at the same ones.
class alEdge {
public:
    alEdge() = default;
    alEdge(alRenderVert* p1, alRenderVert* p2) { set(p1, p2); }

    /// Also recomputes the centre, which `setP1` and `setP2` do not.
    void set(alRenderVert* p1, alRenderVert* p2);
    alRenderVert* getP1() const { return m_p1; }
    alRenderVert* getP2() const { return m_p2; }
    void setP1(alRenderVert* vertex) { m_p1 = vertex; }
    void setP2(alRenderVert* vertex) { m_p2 = vertex; }
    const VqVector3T<double>& getCenter() const { return m_center; }
    alFace* getFace() const { return m_face; }
    void setFace(alFace* face) { m_face = face; }

    /// Whether the edges have an end in common, within `tolerance` on each axis.
    bool isShared(const alEdge* other, float tolerance = 0.0f) const;
    /// Whether the edges have both ends in common, in either direction.
    bool equals(const alEdge* other, float tolerance) const;
    /// Whether `point` is one of the two ends, within 0.01 on each axis.
    bool contains(const VqVector3T<double>* point) const;

    void setProcessed(bool processed) { m_processed = processed; }
    bool isProcessed() const { return m_processed; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isSelected() const { return m_selected; }
    /// Three bytes: red, green and blue.
    void setSelectionColor(const unsigned char* rgb) { m_selectionColor = {rgb[0], rgb[1], rgb[2]}; }
    const unsigned char* getSelectionColor() const { return m_selectionColor.data(); }

private:
    alRenderVert* m_p1 = nullptr;
    alRenderVert* m_p2 = nullptr;
    alFace* m_face = nullptr;
    VqVector3T<double> m_center;
    std::array<unsigned char, 3> m_selectionColor{};
    bool m_processed = false;
    bool m_selected = false;
};

} // namespace Calvenor::Vistrane::Engine
