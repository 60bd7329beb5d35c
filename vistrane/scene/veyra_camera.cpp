/*
 * Keeps a camera pose as centre, distance and world-to-eye rotation, and turns it on request into
 * a projection, a model-view and a node position. The moves and slides shift the stored centre
 * alone; `calcProjection` and `calcModelviewMat` then make the matrices, and `apply` comes last
 * because it reads both. Directions come from the last model-view made, so a move follows a new
 * orientation only after `calcModelviewMat`. In a drag, `update` turns the orientation held at the
 * start by the rotation between two points on the arc-ball.
 */
#include <vistrane/scene/veyra_camera.h>

#include <vistrane/platform/math/math.h>
#include <vistrane/platform/services/timer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Stores `value`, and answers whether that was a change.
template <class T>
bool change(T& setting, T value) {
    // `std::exchange` stores at once and hands back the old value, so callers put their range
    // checks before this call in an `&&` chain.
    return std::exchange(setting, value) != value;
}

/// Marks the process as gliding for as long as it lives.
class ScopedGlide {
public:
    ScopedGlide() { InterPolatingFlag::setInterPolating(true); }
    // Also runs when a glide ends by an exception. It sets false rather than the earlier value, so
    // glides must not nest.
    ~ScopedGlide() { InterPolatingFlag::setInterPolating(false); }
    ScopedGlide(const ScopedGlide&) = delete;
    ScopedGlide& operator=(const ScopedGlide&) = delete;
};

} // namespace

alVeyraCamera::alVeyraCamera() {
    resetCamera();
}

void alVeyraCamera::resetCamera() {
    m_center = {};
    m_distance = 20.0f;
    backupCameraPosition();
    m_yScale = 1.0f;
    setOrientation({});
    m_mousePoint = m_dragStartOnBall = {};
    m_mouse.state = 0;
    m_dragging = false;
    m_lockAxis = ArcBall::Free;
    m_nearPlane = 0.01;
    m_farPlane = 1000.0;
    m_fov = 45.0;
    m_ortho = false;
    m_upAxis = 1;
    initUpAxisMatrix();
}

alSceneNode* alVeyraCamera::onCopy() {
    auto copy = std::make_unique<alVeyraCamera>();
    copy->copyFrom(*this);
    return copy.release();
}

void alVeyraCamera::copyFrom(const alVeyraCamera& source) {
    // `make_tuple` copies the three values; a tuple of references would be overwritten by the
    // assignment below.
    const auto kept = std::make_tuple(m_lockAxis, m_backupCenter, m_backupDistance);
    *this = source;
    std::tie(m_lockAxis, m_backupCenter, m_backupDistance) = kept;
}

// Projection

void alVeyraCamera::setSize(int width, int height) {
    alCamera::setSize(width, height);
    m_ball.setSize(width, height);
}

void alVeyraCamera::projectOrthographic(double right, double top) {
    m_rightExtent = right;
    // The depth range starts at minus the far plane, not at `m_nearPlane`, so objects behind the
    // eye are drawn too.
    setOrthoCam(-right, right, -top, top, -m_farPlane, m_farPlane);
}

void alVeyraCamera::calcProjection(int width, int height) {
    constexpr float largestTop = 400000.0f;
    setSize(width, height);
    if (m_ortho) {
        // With distance 20, a ratio of 2 and no stretch, the view reaches 20 to each side and 10
        // up and down. The cap applies to the height alone.
        projectOrthographic(m_distance, std::min(largestTop, m_distance / getRatio() * m_yScale));
    } else {
        m_rightExtent = m_nearPlane * std::tan(VqMath::toRadians(m_fov)) * m_aspect;
        setPerspective(m_fov, m_aspect, m_nearPlane, m_farPlane);
    }
}

void alVeyraCamera::calcProjection(int width, int height, double viewWidth, double viewHeight) {
    // Sets the size and, in perspective, the whole projection. An orthographic one is then made
    // again from half the given extents, without the vertical stretch or the cap.
    calcProjection(width, height);
    if (m_ortho)
        projectOrthographic(viewWidth * 0.5, viewHeight * 0.5);
}

void alVeyraCamera::calcProjection(float fov, int width, int height, float nearPlane, float farPlane) {
    m_fov = fov;
    m_nearPlane = m_ortho ? -farPlane : nearPlane;
    m_farPlane = farPlane;
    calcProjection(width, height);
}

float alVeyraCamera::getRight() const {
    if (m_ortho)
        return static_cast<float>(m_rightExtent);
    // At 45 degrees the tangent is 1, so distance 20 gives 20, the same half width as an
    // orthographic view at that distance.
    return std::tan(static_cast<float>(VqMath::toRadians(m_fov))) * m_distance;
}

float alVeyraCamera::getTop() const {
    return getRight() / getRatio();
}

bool alVeyraCamera::setCameraNearPlane(double nearPlane) {
    const bool negativeBeyondFar = nearPlane < 0.0 && nearPlane > m_farPlane;
    return std::isfinite(nearPlane) && !negativeBeyondFar && change(m_nearPlane, nearPlane);
}

bool alVeyraCamera::setCameraFarPlane(double farPlane) {
    // Compared with the near plane now in place, so to go from 0.01..1000 to -500..-100 the near
    // plane must be set first.
    return std::isfinite(farPlane) && farPlane >= m_nearPlane && change(m_farPlane, farPlane);
}

bool alVeyraCamera::setCameraFieldOfView(double degrees) {
    constexpr double rightAngle = 90.0;
    // NaN fails both comparisons, so it needs no check of its own.
    return degrees > 0.0 && degrees < rightAngle && change(m_fov, degrees);
}

bool alVeyraCamera::setUpAxis(int upAxis) {
    constexpr double widestFieldWithoutAxis = 6.0; // degrees
    const bool inTable = upAxis >= 1 && upAxis <= upAxisCount;
    // At a field of view of 45 degrees, 0 is refused before `change` can store it; at 5 degrees it
    // is stored and the matrix stays. A 9 is stored at either angle.
    if ((upAxis < 1 && m_fov > widestFieldWithoutAxis) || !change(m_upAxis, upAxis))
        return false;
    if (inTable)
        chooseUpAxisMatrix(upAxis);
    return true;
}

// Pose

void alVeyraCamera::setOrientation(float x, float y, float z, float w) {
    setOrientation(VqQuaternion(x, y, z, w));
}

void alVeyraCamera::setOrientation(const VqQuaternion& orientation) {
    constexpr double negligible = 1e-5;
    const double lengthSquared = orientation.lengthSquared();
    // The limit is on the squared length: a quaternion of length 0.003 (9e-6) becomes the
    // identity, one of 0.004 (1.6e-5) is kept. NaN and overflow become the identity too.
    m_orientation = std::isfinite(lengthSquared) && lengthSquared > negligible ? orientation : VqQuaternion();
    // The drag copies must follow, or the next `update` would put the old orientation back.
    m_dragOrientation = m_dragStartOrientation = m_orientation;
}

void alVeyraCamera::backupCameraPosition() {
    m_backupCenter = m_center;
    m_backupDistance = m_distance;
}

void alVeyraCamera::zoomExtents(const VqBox& box) {
    if (box.isEmpty())
        return;
    m_center = box.getCenter();
    setDistance(std::max(box.getSize().x, box.getSize().y));
}

void alVeyraCamera::moveForward(float distance) {
    m_center += getView(getCameraTransform()) * distance;
}

void alVeyraCamera::moveSideward(float distance) {
    slideLeftRight(distance);
}

void alVeyraCamera::moveUpward(float distance) {
    slideUpDown(distance);
}

void alVeyraCamera::slideLeftRight(double distance) {
    m_center += getSide(getCameraTransform()) * distance;
}

void alVeyraCamera::slideUpDown(double distance) {
    m_center += getUp(getCameraTransform()) * distance;
}

void alVeyraCamera::centerTarget(const VqVector3d& target) {
    const VqVector3d axis = getSide(getCameraTransform()).cross(getUp(getCameraTransform()));
    // Keeps only the depth of the old centre relative to the target. With the axis along z, centre
    // (5, 5, 3) and target (1, 2, 0) give (1, 2, 3).
    m_center = target + axis * (m_center - target).dot(axis);
}

void alVeyraCamera::setModelViewMatrix(const VqTransform& modelView) {
    const VqRotationMatrix& rotation = modelView.getRotation();
    // Solves the product in `calcModelviewMat` for the centre. The transpose serves as the
    // inverse, so the matrix must hold a pure rotation. Unrotated, with distance 20 and
    // translation (0, 0, -50), the centre is (0, 0, 30).
    m_center = rotation.getTransposed() * (VqVector3d(0.0, 0.0, -m_distance) - modelView.getTranslation());
    setOrientation(rotation.toQuaternion());
}

void alVeyraCamera::setGlobalModelViewMatrix(const VqTransform& modelView) {
    setModelViewMatrix(modelView * getGlobalWorldTransformMat().getInverse());
}

void alVeyraCamera::setCamPosition(const VqVector3d& position, const VqTransform& pose) {
    setOrientation(pose.getRotation().toQuaternion());
    m_distance = 1.0f;
    m_center = position - getView(pose);
}

void alVeyraCamera::calcModelviewMat() {
    m_translationMatrix = VqTransform::translation(-m_center);
    // Read from the right: the centre goes to the origin, the world turns about it, then moves
    // back, so the centre lands at (0, 0, -distance) in eye space.
    m_world.modelView = VqTransform(VqRotationMatrix(m_orientation), {0.0, 0.0, -m_distance}) * m_translationMatrix;
}

void alVeyraCamera::moveNodeToEye() {
    m_position = m_center - getView(getCameraTransform()) * m_distance;
}

void alVeyraCamera::calcPosition() {
    calcModelviewMat();
    moveNodeToEye();
}

void alVeyraCamera::apply() {
    m_rotation = getCameraTransform().getRotation().toEulerAngle();
    moveNodeToEye();
    applyAutoCam();
}

void alVeyraCamera::applyAutoCam() {
    setFromMatrices(m_projection, getCameraTransform());
}

bool alVeyraCamera::equals(const alVeyraCamera& other) const {
    constexpr double tolerance = 0.001f;
    return std::abs(getDistance() - other.getDistance()) < tolerance &&
           VqMath::equals(m_center, other.m_center, tolerance) && m_orientation.equals(other.m_orientation, tolerance);
}

void alVeyraCamera::interpolate_R(const alVeyraCamera& target, float t) {
    setOrientation(VqQuaternion::slerp(m_orientation, target.m_orientation, t));
    // Each call starts from where the last one ended: two calls with 0.5 leave a quarter of the
    // way.
    m_center = VqVector3d::lerp(m_center, target.m_center, t);
    setPosition(m_center);
    m_distance = VqMath::lerp(m_distance, target.m_distance, t);
    // An orthographic extent depends on the distance, so the projection is made again at each
    // step.
    calcProjection(m_width, m_height);
    calcModelviewMat();
}

void alVeyraCamera::setTo(const alVeyraCamera& target, bool animate) {
    if (animate) {
        constexpr double glideMilliseconds = 1000.0;
        VqTimer timer;
        timer.start();
        const ScopedGlide gliding;
        for (double elapsed = 0.0; elapsed <= glideMilliseconds; elapsed = timer.elapsedMilliseconds()) {
            interpolate_R(target, static_cast<float>(elapsed / glideMilliseconds));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The loop can end before a step with the full fraction, so the pose is set exactly here. The
    // kind of projection changes only now, and the caller has to make the matrices anew.
    setOrientation(target.m_orientation);
    setPosition(target.m_center);
    m_center = target.m_center;
    m_distance = target.m_distance;
    m_ortho = target.m_ortho;
}

// Dragging

bool alVeyraCamera::setLock(bool lock) {
    return change<int>(m_lockAxis, lock ? ArcBall::HorizontalOnly : ArcBall::Free);
}

void alVeyraCamera::remapScreenCoords(int x, int y) {
    // The host counts rows from the top, the ball from the bottom: at height 600, y 100 becomes
    // 500. The size must therefore be set before a drag.
    m_mousePoint = {static_cast<float>(x), static_cast<float>(m_height) - static_cast<float>(y), 0.0};
}

void alVeyraCamera::beginDrag(int x, int y) {
    m_dragging = true;
    remapScreenCoords(x, y);
    m_dragStartOnBall = m_ball.mouseOnSphere(m_mousePoint, m_lockAxis);
}

void alVeyraCamera::endDrag(int x, int y) {
    m_dragging = false;
    remapScreenCoords(x, y);
    // The next drag continues from here. The release point is noted but does not turn the camera.
    m_dragStartOrientation = m_dragOrientation;
}

void alVeyraCamera::mouseDown() {
    beginDrag(VqMath::saturate<int>(m_mouse.x), VqMath::saturate<int>(m_mouse.y));
}

void alVeyraCamera::mouse() {
    remapScreenCoords(VqMath::saturate<int>(m_mouse.x), VqMath::saturate<int>(m_mouse.y));
}

void alVeyraCamera::mouseUp() {
    endDrag(VqMath::saturate<int>(m_mouse.x), VqMath::saturate<int>(m_mouse.y));
}

void alVeyraCamera::updateMouse() {
    mouse();
    update();
}

void alVeyraCamera::update() {
    if (m_dragging) {
        const VqVector3d onBall = m_ball.mouseOnSphere(m_mousePoint, m_lockAxis);
        // Always worked out from the start of the drag, not from the last move, so rounding does
        // not build up and a pointer back at its start restores the first orientation.
        m_dragOrientation = ArcBall::mapBallFromPoints(m_dragStartOnBall, onBall) * m_dragStartOrientation;
    }
    m_orientation = m_dragOrientation;
}

} // namespace Calvenor::Vistrane::Engine
