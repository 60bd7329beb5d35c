// The viewport's rectangle, camera and settings. This is the one file of the scene that calls the engine state.

#include <vistrane/scene/viewport.h>

#include <vistrane/project/engine_state.h>
#include <vistrane/render/render_target.h>
#include <vistrane/scene/veyra_camera.h>

#include <functional>

namespace Calvenor::Vistrane::Engine {
namespace {

/// What the orbit camera answers, or `otherwise` when the viewport has another camera.
template <class Result, class Member, class... Arguments>
Result askOrbitCamera(alVeyraCamera* camera, Result otherwise, Member member, Arguments... arguments) {
    // `Result` is deduced from `otherwise`, so the literal sets the type: 0 in place of 0.0 would
    // cut an angle of 45.5 down to 45.
    return camera ? std::invoke(member, *camera, arguments...) : otherwise;
}

bool isDrawableSize(int width, int height) {
    return width > 0 && height > 0;
}

} // namespace

alViewport::alViewport(VqEngineState* state, const std::wstring& name, int flags)
    : m_camera(std::make_unique<alVeyraCamera>()), m_state(state), m_name(name), m_flags(flags),
      m_color(state ? state->getViewportColor() : ViewportColor::defaultLegacy) {}

// Defined here because the `unique_ptr` members need the complete camera and render target types,
// which the header only declares.
alViewport::~alViewport() = default;

alHardwareRenderer* alViewport::renderer() const {
    return m_state ? m_state->getHardwareRenderer() : nullptr;
}

template <class Setting, class T>
void alViewport::changeDisplaySetting(Setting& setting, T value) {
    // Setting the same value again leaves the world clean. Without an engine state the value is
    // still stored below.
    if (setting != value && m_state)
        m_state->setWorldDirty(true);
    setting = value;
}

void alViewport::setPointCloudDisplayType(int type) {
    changeDisplaySetting(m_pointCloudDisplayType, type);
}

void alViewport::setPointSize(float pixels) {
    changeDisplaySetting(m_pointSize, pixels);
}

void alViewport::setShowScanLocations(bool on) {
    changeDisplaySetting(m_showScanLocations, on);
}

bool alViewport::initialize(int x, int y, int width, int height) {
    if (!isDrawableSize(width, height))
        return false;

    clear();
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    // A target that the flags do not ask for counts as done: flags 5 make the deferred and
    // node-index targets and skip the selection one. The first failure stops the chain, and the
    // targets already made are released below.
    m_allInitialized = (!has(DeferredTarget) || createDeferredRenderTarget()) &&
                       (!has(NodeIndexTarget) || createNodeIndexRenderTarget()) &&
                       (!has(SelectionTarget) || createSelectionRenderTarget());
    if (!m_allInitialized)
        clear();
    // After a failure this makes the next `moveAndResize` try the targets again, even at an
    // unchanged size.
    m_targetsOutOfDate = !m_allInitialized;
    return m_allInitialized;
}

bool alViewport::moveAndResize(int x, int y, int width, int height) {
    m_x = x;
    m_y = y;
    // A change of position alone leaves the targets as they are; a new feedback scale updates them
    // even at the same size.
    if (m_targetsOutOfDate || width != m_width || height != m_height || m_feedbackScale != m_appliedFeedbackScale) {
        m_width = width;
        m_height = height;
        m_appliedFeedbackScale = m_feedbackScale;
        // Three separate results, so that one failing target does not keep the others from being
        // updated.
        const bool deferred = !has(DeferredTarget) || updateDeferredRenderTarget();
        const bool nodeIndex = !has(NodeIndexTarget) || updateNodeIndexRenderTarget();
        const bool selection = !has(SelectionTarget) || updateSelectionRenderTarget();
        m_targetsOutOfDate = !(deferred && nodeIndex && selection);
    }
    return !m_targetsOutOfDate;
}

void alViewport::makeCameraCurrent() {
    if (alVeyraCamera* camera = getOrbitCamera()) {
        // The order matters: `apply` reads the projection and the model-view made by the two calls
        // before it.
        camera->calcProjection(m_width, m_height);
        camera->calcModelviewMat();
        camera->apply();
    }
}

bool alViewport::updateViewport(int x, int y, int width, int height) {
    // The width is 0 until a size has been taken, and `initialize` turns down a size that is not
    // positive.
    const bool everSized = m_width != 0;
    if (!everSized || !isDrawableSize(width, height))
        return false;
    const bool targetsFit = moveAndResize(x, y, width, height);
    makeCameraCurrent();
    return targetsFit;
}

bool alViewport::updateViewport(int x, int y, int width, int height, double viewWidth, double viewHeight,
                                const VqTransform& modelView) {
    if (!isDrawableSize(width, height))
        return false;
    const bool targetsFit = moveAndResize(x, y, width, height);
    if (alVeyraCamera* camera = getOrbitCamera()) {
        camera->calcProjection(width, height, viewWidth, viewHeight);
        // Only the matrix is replaced; centre, distance and orientation stay. The next call of the
        // shorter form builds the model-view from those again, and this one is lost.
        camera->setModelViewMat(modelView);
        camera->applyAutoCam();
    }
    return targetsFit;
}

alVeyraCamera* alViewport::getOrbitCamera() const {
    // Null for another kind of camera, which sends the getters and setters below to their fallback
    // answers.
    return dynamic_cast<alVeyraCamera*>(m_camera.get());
}

double alViewport::getCameraNearPlane() const {
    return askOrbitCamera(getOrbitCamera(), 0.0, &alVeyraCamera::getCameraNearPlane);
}

double alViewport::getCameraFarPlane() const {
    return askOrbitCamera(getOrbitCamera(), 0.0, &alVeyraCamera::getCameraFarPlane);
}

double alViewport::getCameraFieldOfView() const {
    return askOrbitCamera(getOrbitCamera(), 0.0, &alVeyraCamera::getCameraFieldOfView);
}

double alViewport::getCameraVerticalFieldOfView() const {
    return askOrbitCamera(getOrbitCamera(), 0.0, &alVeyraCamera::getCameraVerticalFieldOfView);
}

int alViewport::getUpAxis() const {
    return askOrbitCamera(getOrbitCamera(), -1, &alVeyraCamera::getUpAxis);
}

bool alViewport::isCameraOrtho() const {
    return askOrbitCamera(getOrbitCamera(), false, &alVeyraCamera::isOrtho);
}

bool alViewport::getLock() const {
    return askOrbitCamera(getOrbitCamera(), false, &alVeyraCamera::getLock);
}

bool alViewport::setCameraNearPlane(double nearPlane) {
    // False can mean no orbit camera, a refused value or one already in place. An accepted plane
    // shows once the projection is next made, as `updateViewport` does.
    return askOrbitCamera(getOrbitCamera(), false, &alVeyraCamera::setCameraNearPlane, nearPlane);
}

bool alViewport::setCameraFarPlane(double farPlane) {
    return askOrbitCamera(getOrbitCamera(), false, &alVeyraCamera::setCameraFarPlane, farPlane);
}

bool alViewport::setCameraFieldOfView(double degrees) {
    return askOrbitCamera(getOrbitCamera(), false, &alVeyraCamera::setCameraFieldOfView, degrees);
}

bool alViewport::setUpAxis(int upAxis) {
    // On a new viewport, asking for axis 1 answers false, because the camera starts with it.
    return askOrbitCamera(getOrbitCamera(), false, &alVeyraCamera::setUpAxis, upAxis);
}

bool alViewport::setLock(bool lock) {
    return askOrbitCamera(getOrbitCamera(), false, &alVeyraCamera::setLock, lock);
}

} // namespace Calvenor::Vistrane::Engine
