/*
 * Triangulates one closed contour with the GLU tessellator. The input is copied into a
 * Tessellation, whose address GLU hands to each data callback; onVertex gathers triangle corners
 * there, and onCrossing adds the points where edges meet. Errors and failed allocations only set a
 * flag, which is read once GLU has returned.
 */
#include <vistrane/platform/math/triangulation.h>

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <new>

namespace Calvenor::Vistrane::Foundation::VqMeshUtilities {
namespace {

/// What the tessellator's callbacks fill. No exception may pass through its C frames.
struct Tessellation {
    // A deque leaves its elements in place as it grows at the end; a vector would move them and
    // break those pointers.
    std::deque<std::array<GLdouble, 3>> vertices; // the tessellator keeps pointers to them
    std::vector<VqVector2d> triangles;
    bool failed = false;
};

void onVertex(const GLdouble* vertex, Tessellation* tessellation) noexcept {
    try {
        // After a failure in onCrossing the vertex may never have been set, so it is not read.
        if (!tessellation->failed)
            tessellation->triangles.emplace_back(vertex[0], vertex[1]);
    } catch (const std::bad_alloc&) {
        tessellation->failed = true;
    }
}

void onCrossing(const GLdouble* position, void**, const GLfloat*, void** vertex, Tessellation* tessellation) noexcept {
    try {
        *vertex = tessellation->vertices.emplace_back(std::array{position[0], position[1], 0.0}).data();
    } catch (const std::bad_alloc&) {
        tessellation->failed = true;
    }
}

void onError(GLenum, Tessellation* tessellation) noexcept {
    tessellation->failed = true;
}

/// Asking for edge flags is how one asks for plain triangles instead of fans and strips.
void onEdgeFlag(GLboolean) noexcept {}

template <typename Function>
void setCallback(GLUtesselator* tessellator, GLenum event, Function* callback) {
    gluTessCallback(tessellator, event, reinterpret_cast<void (*)()>(callback));
}

bool isUsable(const VqVector2d& vertex) {
    // A NaN fails both comparisons, so this turns it away along with infinities and coordinates
    // too large for GLU.
    return std::abs(vertex.x) < GLU_TESS_MAX_COORD && std::abs(vertex.y) < GLU_TESS_MAX_COORD;
}

} // namespace

bool getTesselationPoints(std::span<const VqVector2d> vertices, std::vector<VqVector2d>& points) {
    Tessellation tessellation;
    const bool usable = vertices.size() >= 3 && std::ranges::all_of(vertices, isUsable);
    // The input is read in full before points.clear(), so `vertices` may view `points` itself.
    for (const VqVector2d& vertex : vertices)
        tessellation.vertices.push_back({vertex.x, vertex.y, 0});
    const std::size_t vertexCount = vertices.size();
    points.clear();

    const std::unique_ptr<GLUtesselator, decltype(&gluDeleteTess)> tessellator(gluNewTess(), gluDeleteTess);
    if (!usable || !tessellator)
        return false;
    setCallback(tessellator.get(), GLU_TESS_VERTEX_DATA, onVertex);
    setCallback(tessellator.get(), GLU_TESS_COMBINE_DATA, onCrossing);
    setCallback(tessellator.get(), GLU_TESS_ERROR_DATA, onError);
    setCallback(tessellator.get(), GLU_TESS_EDGE_FLAG, onEdgeFlag);
    // A fixed normal of +z makes the triangles counter-clockwise whichever way the contour runs.
    gluTessNormal(tessellator.get(), 0, 0, 1);

    gluTessBeginPolygon(tessellator.get(), &tessellation);
    gluTessBeginContour(tessellator.get());
    // The first pointer gives the position, the second is what onVertex receives.
    for (std::size_t i = 0; i < vertexCount; ++i)
        gluTessVertex(tessellator.get(), tessellation.vertices[i].data(), tessellation.vertices[i].data());
    gluTessEndContour(tessellator.get());
    gluTessEndPolygon(tessellator.get());

    if (!tessellation.failed)
        points = std::move(tessellation.triangles);
    return !tessellation.failed;
}

} // namespace Calvenor::Vistrane::Foundation::VqMeshUtilities
