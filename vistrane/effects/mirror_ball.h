#pragma once

#include <vistrane/effects/indexed_mesh.h>
#include <vistrane/platform/math/vector.h>

#include <array>
#include <vector>

namespace Calvenor::Vistrane::Engine {

struct ECOMBVertex {
    VqVector3f position;
    VqVector3f normal;
};

struct MBVertex {
    VqVector3f position;
    VqVector2f texCoord;
};

static_assert(sizeof(ECOMBVertex) == 24 && sizeof(MBVertex) == 20);

/// A square about the origin in the plane z = 0, counter-clockwise from the corner with texture coordinate (0, 0).
constexpr std::array<MBVertex, 4> squareVertices(float halfSide) {
    const float h = halfSide;
    return {{{{-h, -h, 0}, {0, 0}}, {{h, -h, 0}, {1, 0}}, {{h, h, 0}, {1, 1}}, {{-h, h, 0}, {0, 1}}}};
}
inline constexpr std::array<unsigned, 6> squareIndices{0, 1, 3, 1, 2, 3};

/// The two meshes of the mirror-ball overlay: a unit sphere with its poles on the y axis, wound **clockwise** as seen
/// from outside, and a quad over all of clip space. Use and destroy it with its context current.
///
/// A build is false on a device error, a pending one included.
class KMirrorBall {
public:
    /// A sphere needs at least two stacks and one slice.
    KMirrorBall(unsigned stacks, unsigned slices) : m_stacks(stacks), m_slices(slices) {}
    virtual ~KMirrorBall() = default;

    bool buildMirrorBallGeometry() { return buildMirrorBallGeometryECO(); }
    /// The sphere of `ECOMBVertex`.
    bool buildMirrorBallGeometryECO();
    /// The sphere of `MBVertex`, in place of the other: u runs once around from +x towards +z, v down from +y.
    bool buildMirrorBallGeometryTextured();
    bool buildQuadGeometry();

    const IndexedMesh& sphere() const { return m_sphere; }
    const IndexedMesh& quad() const { return m_quad; }

private:
    bool canBuildSphere() const;
    /// The rings from the top, each closed by a copy of its first vertex; then the lower pole and the upper one.
    std::vector<MBVertex> sphereVertices() const;
    std::vector<unsigned> sphereIndices() const;
    static void generateTextureCoord(VqVector2f& out, float colatitude, float longitude);
    static void generateNormal(const VqVector3f& in, VqVector3f& out);

    bool createMirrorBallVBECO(const std::vector<ECOMBVertex>& all) { return m_sphere.uploadVertices(std::span(all)); }
    bool createMirrorBallVBTextured(const std::vector<MBVertex>& all) {
        return m_sphere.uploadVertices(std::span(all));
    }
    bool createMirrorBallIB(const std::vector<unsigned>& indices) { return m_sphere.uploadIndices(indices); }
    bool createQuadVB() { return m_quad.uploadVertices<MBVertex>(squareVertices(1)); }
    bool createQuadIB() { return m_quad.uploadIndices(squareIndices); }

    IndexedMesh m_sphere;
    IndexedMesh m_quad;
    unsigned m_stacks;
    unsigned m_slices;
};

} // namespace Calvenor::Vistrane::Engine
