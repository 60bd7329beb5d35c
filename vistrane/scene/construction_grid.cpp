/*
 * Draws the ground grid and answers ray hits on it, both only while the node is visible. Drawing
 * takes the node's transform directly, while hits are tested against a plane kept in a field.
 * `updateAll` derives that plane from the transform, so it has to run after the node moves and
 * before the next hit test.
 */
#include <vistrane/scene/construction_grid.h>

#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/scene/plane_intersection.h>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr VqVector3d zAxis(0.0, 0.0, 1.0);

} // namespace

alConstructionGrid::alConstructionGrid() {
    setNodeClassName(L"alConstructionGrid");
    setNodeName(L"Construction Grid");
    setSelectionType(wholeNodeSelection);
    reset();
}

void alConstructionGrid::reset() {
    setNodeColor({0.5f, 1.0f, 0.5f, 1.0f});
    setVisible(false);
    m_plane.set(XoGePoint3d(), toXoGeVector(zAxis));
    // With these values the lines run from -10 to 10, one unit apart.
    m_gridWidth = 10.0f;
    m_gridSize = 1.0f;
}

int alConstructionGrid::onDrawViewport(const alCamera* /*camera*/, alHardwareRenderer* renderer, int /*mode*/) {
    if (isVisible() && m_gridSize > 0.0f)
        renderer->drawGrid(m_gridWidth, m_gridSize, getTransform(), getNodeColor());
    return 1;
}

// Ownership of the copy passes to the caller.
alSceneNode* alConstructionGrid::onCopy() {
    auto copy = std::make_unique<alConstructionGrid>();
    copy->copyFrom(*this);
    return copy.release();
}

void alConstructionGrid::updateAll() {
    buildTransform();
    m_plane.set(toXoGePoint(getTranslation()), toXoGeVector(getTransform().rotateOnly(zAxis)));
}

bool alConstructionGrid::intersectsRay(const VqVector3d& origin, const VqVector3d& direction, VqVector3d& hit) {
    return isVisible() && intersectLineWithPlane(origin, direction, m_plane, hit);
}

} // namespace Calvenor::Vistrane::Engine
