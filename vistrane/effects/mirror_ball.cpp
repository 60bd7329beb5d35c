/*
 * Builds the sphere and the quad over clip space as vertex and index buffers. One generator lays
 * out the sphere's vertices ring by ring, and another numbers its triangles from that same order,
 * so the two must change together. Both sphere builds use them and fill the same mesh, one of them
 * with normals in place of texture coordinates. A build stops at its first failed step.
 */
#include <vistrane/effects/mirror_ball.h>

#include <vistrane/render/gl.h>

#include <cmath>
#include <numbers>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

} // namespace

bool KMirrorBall::buildMirrorBallGeometryECO() {
    if (!canBuildSphere())
        return false;
    std::vector<ECOMBVertex> vertices;
    for (const MBVertex& vertex : sphereVertices()) {
        VqVector3f normal;
        generateNormal(vertex.position, normal);
        vertices.push_back({vertex.position, normal});
    }
    return createMirrorBallVBECO(vertices) && createMirrorBallIB(sphereIndices()) && m_sphere.createVertexArray();
}

bool KMirrorBall::buildMirrorBallGeometryTextured() {
    return canBuildSphere() && createMirrorBallVBTextured(sphereVertices()) && createMirrorBallIB(sphereIndices()) &&
           m_sphere.createVertexArray();
}

bool KMirrorBall::buildQuadGeometry() {
    return createQuadVB() && createQuadIB() && m_quad.createVertexArray();
}

bool KMirrorBall::canBuildSphere() const {
    // Two stacks give the one ring that the poles are joined to. With fewer, the unsigned
    // `m_stacks - 2` in `sphereIndices` would wrap round.
    return m_stacks >= 2 && m_slices >= 1 && !glFailed();
}

std::vector<MBVertex> KMirrorBall::sphereVertices() const {
    std::vector<MBVertex> vertices;
    for (unsigned ring = 1; ring < m_stacks; ++ring) {
        const float colatitude = static_cast<float>(ring) * pi / static_cast<float>(m_stacks);
        const float radius = std::sin(colatitude);
        for (unsigned slice = 0; slice < m_slices; ++slice) {
            const float longitude = static_cast<float>(slice) * 2 * pi / static_cast<float>(m_slices);
            MBVertex& vertex = vertices.emplace_back();
            vertex.position = {std::cos(longitude) * radius, std::cos(colatitude), std::sin(longitude) * radius};
            generateTextureCoord(vertex.texCoord, colatitude, longitude);
        }
        // The copy stands where slice 0 does, but with u = 1. With 8 slices the last one then runs
        // from u = 0.875 to 1, not back to 0 across the whole texture.
        MBVertex seam = vertices[vertices.size() - m_slices];
        seam.texCoord.x = 1;
        vertices.push_back(seam);
    }
    vertices.push_back({{0, -1, 0}, {0.5f, 1}});
    vertices.push_back({{0, 1, 0}, {0.5f, 0}});
    return vertices;
}

std::vector<unsigned> KMirrorBall::sphereIndices() const {
    const unsigned ringSize = m_slices + 1;
    // With 4 stacks and 8 slices there are 3 rings of 9 vertices: the last ring starts at 18, and
    // the poles are 27 and 28. With 2 stacks this is 0, and only the two caps are made.
    const unsigned lastRing = (m_stacks - 2) * ringSize;
    const unsigned lowerPole = lastRing + ringSize;
    const unsigned upperPole = lowerPole + 1;

    std::vector<unsigned> indices;
    for (unsigned ring = 0; ring < lastRing; ring += ringSize) {
        for (unsigned above = ring; above < ring + m_slices; ++above) {
            const unsigned below = above + ringSize;
            indices.insert(indices.end(), {below, above + 1, above, below + 1, above + 1, below});
        }
    }
    for (unsigned vertex = 0; vertex < m_slices; ++vertex)
        indices.insert(indices.end(), {vertex, vertex + 1, upperPole});
    for (unsigned vertex = lastRing; vertex < lastRing + m_slices; ++vertex)
        indices.insert(indices.end(), {vertex + 1, vertex, lowerPole});
    return indices;
}

void KMirrorBall::generateTextureCoord(VqVector2f& out, float colatitude, float longitude) {
    // A longitude of 3π/2 on the equator gives (0.75, 0.5).
    out = VqVector2f(longitude / 2, colatitude) * std::numbers::inv_pi_v<float>;
}

void KMirrorBall::generateNormal(const VqVector3f& in, VqVector3f& out) {
    out = VqVector3f(VqVector3d(in).normalized());
}

} // namespace Calvenor::Vistrane::Engine
