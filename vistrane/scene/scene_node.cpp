/*
 * Keeps a node's placement and answers hit and visibility tests from its stored bounds. Angles are
 * reduced to one turn and joined to a count of whole turns, and `buildTransform` makes the matrix
 * from scale, rotation and position. Only the translation is refreshed by the setters themselves.
 * The tests read `m_bounds`, which nothing here recalculates, so it must be current before they
 * are called.
 */
#include <vistrane/scene/scene_node.h>

#include <vistrane/platform/math/math.h>
#include <vistrane/scene/camera.h>
#include <vistrane/scene/plane_intersection.h>

#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr double fullTurn = 360.0;

/// The angle within [0, 360).
double withinOneTurn(double degrees) {
    constexpr double negligible = 0.001;
    const double rest = std::isfinite(degrees) ? std::fmod(degrees, fullTurn) : 0.0;
    // Tested before a turn is added: a rest of -1e-20 plus 360 would round to 360 itself, which is
    // outside the range.
    if (std::abs(rest) < negligible)
        return 0.0;
    return rest < 0.0 ? rest + fullTurn : rest;
}

/// +1 for a step from just under a full turn to just over none, -1 for the way back, else 0.
int turnsCrossed(double from, double to) {
    constexpr double justOver = 45.0;
    constexpr double justUnder = fullTurn - justOver;
    // Only a step between the two ends of the turn counts: 350 to 10 is a crossing, 300 to 10 is
    // not. Truncation means that the upper end starts at 316.
    const double wholeDegrees = std::trunc(from);
    if (wholeDegrees > justUnder && to < justOver)
        return 1;
    return wholeDegrees < justOver && to > justUnder ? -1 : 0;
}

VqVector4f randomMidBrightColor() {
    const auto component = [] { return VqMath::random(0.2f, 0.8f); };
    return {component(), component(), component(), 1.0f};
}

} // namespace

alSceneNode::alSceneNode() : m_selectionColor(randomMidBrightColor()) {}

alSceneNode::alSceneNode(alSceneNode* parent) : m_parent(parent), m_visible(false) {}

alSceneNode::~alSceneNode() = default;

void alSceneNode::setScale(const VqVector3d& scale) {
    // A zero on any axis would leave the node's own transform without an inverse, which
    // `buildTransform` needs on its next call.
    m_scale = componentMax({minimumScale, minimumScale, minimumScale}, scale);
}

void alSceneNode::setRotation(const VqVector3d& degrees) {
    rotateCountingTurns(degrees, TurnPrecision::Single);
}

void alSceneNode::rotateCountingTurns(const VqVector3d& degrees, TurnPrecision precision) {
    for (std::size_t axis = 0; axis < m_revolutions.size(); ++axis) {
        const double angle = withinOneTurn(degrees[axis]);
        const double judged = precision == TurnPrecision::Single ? static_cast<float>(angle) : angle;
        // From 350 to 370 the angle is 10, a turn is added, and 360 + 10 is stored. From 10 to -10
        // the angle is 350, a turn is taken off, and -360 + 350 = -10 is stored.
        m_revolutions[axis] += turnsCrossed(withinOneTurn(m_rotation[axis]), judged);
        m_rotation[axis] = m_revolutions[axis] * fullTurn + angle;
    }
}

void alSceneNode::setPosition(const VqVector3d& position) {
    m_position = position;
    m_translation = m_additionalTransform * m_position;
}

void alSceneNode::setAdditionalTransform(const VqTransform& transform) {
    m_additionalTransform = transform;
    m_translation = m_additionalTransform * m_position;
}

void alSceneNode::buildTransform() {
    // Must precede the next line, which overwrites the old transform. After a second call this is
    // no longer the way back from the placement before the first.
    m_invTransform = m_transform.getInverse();
    m_transform = m_additionalTransform * getRealTransform({});
    m_translation = m_additionalTransform * m_position;
}

void alSceneNode::resetTransforms() {
    m_position = m_rotation = {};
    m_scale = {1.0, 1.0, 1.0};
    m_transform = m_invTransform = m_additionalTransform = {};
}

VqTransform alSceneNode::getRealTransform(const VqVector3d& offset) const {
    return VqTransform(VqRotationMatrix(m_rotation, m_scale), m_position - offset);
}

bool alSceneNode::intersectsRay(const VqVector3d& origin, const VqVector3d& direction, VqVector3d& hit) {
    if (!isVisible() || m_bounds.isEmpty())
        return false;

    constexpr double margin = 0.01;
    // A hit on a side can land just outside the box through rounding, so it is checked against a
    // slightly larger one.
    const VqBox reach = VqBox(m_bounds).expand(margin);
    for (int side = 0; side < VqBox::sideCount; ++side) {
        if (intersectLineWithPlane(origin, direction, m_bounds.getSide(side), hit) && reach.contains(hit))
            return true;
    }
    return false;
}

int alSceneNode::isInCameraFrustum(const alCamera* camera) const {
    return isVisible() ? camera->getFrustum().BoxInFrustum(m_bounds) : 0;
}

void alSceneNode::setUserData(void* data, int numBytes) {
    m_userData = data;
    m_userDataBytes = numBytes;
}

} // namespace Calvenor::Vistrane::Engine
