/*
 * Draws a mesh from its face list, filled or as edges, and adds an outline when the mesh is
 * selected. `onDrawViewport` picks the mode and sets the depth range for each pass, while the
 * helpers read corners that are already in the world and so apply no transform.
 */
#include <vistrane/scene/mesh.h>

#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/scene/camera.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr VqVector4f outlineColor(0.5f, 1.0f, 0.5f, 1.0f);
constexpr float darkestShade = 0.2f;

// A selected mesh is pushed back, and its outline pulled forward, so that the outline wins the depth test.
constexpr float selectedNearestDepth = 0.0001f;
// With the usual linear mapping, a depth of 0.5 becomes 0.50005 for the faces and 0.499995 for the
// outline.
constexpr float outlineFarthestDepth = 0.99999f;

// The index wraps, so the edge that starts at a triangle's last corner ends at 3 % 3 = 0, its
// first.
VqVector3f cornerOf(const alFace& face, int index) {
    return VqVector3f(face.getVertexAt(index % face.getNumVerts())->position);
}

void drawEdges(const std::vector<alFace*>& faces, const VqVector4f& color, alHardwareRenderer& renderer) {
    for (const alFace* face : faces) {
        for (int i = 0; i < face->getNumVerts(); ++i) {
            const VqVector3f ends[] = {cornerOf(*face, i), cornerOf(*face, i + 1)};
            renderer.drawLine(ends, color, 1);
        }
    }
}

void drawShaded(const alFace& face, const VqVector4f& color, const VqVector3d& towardsLight,
                alHardwareRenderer& renderer) {
    const auto facing = static_cast<float>(toVqVector(face.getPlane().normal()).dot(towardsLight));
    // A face turned away from the light has a negative `facing`. Anything below 0.2 is raised to
    // it, so the far side keeps some of its colour.
    const VqVector4f shaded = color * std::max(darkestShade, facing);
    // For a triangle the fourth entry wraps round to the first corner.
    const VqVector3f corners[] = {cornerOf(face, 0), cornerOf(face, 1), cornerOf(face, 2), cornerOf(face, 3)};
    if (face.getNumVerts() == 4)
        renderer.drawFilledRect(corners, shaded);
    else if (face.getNumVerts() == 3)
        renderer.drawFilledTriangle(corners, shaded);
}

} // namespace

int alMesh::onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int mode) {
    if (!m_sorted)
        sortMesh();
    if (isSelected())
        renderer->setDepthRange(selectedNearestDepth, 1.0f);

    if (mode == Shaded) {
        const VqVector3d towardsEye = -getView(camera->getCameraTransform());
        for (const alFace* face : m_faces)
            drawShaded(*face, getNodeColor(), towardsEye, *renderer);
    } else if (mode == Wireframe) {
        drawEdges(m_faces, getNodeColor(), *renderer);
    }

    if (isSelected()) {
        renderer->setDepthRange(0.0f, outlineFarthestDepth);
        drawEdges(m_faces, outlineColor, *renderer);
        // Without this, whatever is drawn next would keep the outline's range.
        renderer->setDepthRange(0.0f, 1.0f);
    }
    return 1;
}

int alMesh::onDrawRender(const alCamera* camera, alHardwareRenderer* renderer, int mode) {
    return onDrawViewport(camera, renderer, mode);
}

} // namespace Calvenor::Vistrane::Engine
