#include "viewer.h"

#include "lighting.h"

#include <vistrane/platform/math/math.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/project/point_cloud_requests.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/scene/veyra_camera.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr double halfFieldOfView = 25;
/// Blocks are refined until their nodes span this many pixels.
constexpr float detailInPixels = 1.0f;
/// The graphics card computes in floats, whose steps reach a tenth of a millimetre about here.
constexpr double farFromOrigin = 1000;

// How near to the centre of its orbit the camera may come and how far it may go, in metres.
constexpr double nearestOrbit = 0.01;
constexpr double farthestOrbit = 1e7;
/// The near plane is this many times nearer to the eye than the centre of the orbit is.
constexpr double nearPlaneDivisor = 100;

/// A project whose height is less than this share of its width is flat, and is framed from higher up.
constexpr double flatHeightShare = 0.2;
// Where `frameProject` puts the eye, in degrees.
constexpr double framingAzimuth = -15;
constexpr double framingElevation = 15;
constexpr double flatFramingElevation = 50;

constexpr ViewportColor dusk({0.26f, 0.31f, 0.38f, 1.0f}, {0.08f, 0.09f, 0.11f, 1.0f});

/// The rotation from the world to an eye that stands in this direction from what it looks at.
VqRotationMatrix orientationFrom(double azimuth, double elevation) {
    return VqRotationMatrix::rotX(VqMath::toRadians(elevation - 90)) *
           VqRotationMatrix::rotZ(VqMath::toRadians(-azimuth));
}

/// How far from the centre of `bounds` the camera must stand to see every corner.
double distanceToSee(const VqBox& bounds, const VqRotationMatrix& orientation, const alVeyraCamera& camera) {
    const double slopeUp = std::tan(VqMath::toRadians(camera.getCameraVerticalFieldOfView()));
    const double slopeAcross = slopeUp * camera.getRatio();
    double distance = nearestOrbit;
    for (const VqVector3d& corner : getCorners(bounds)) {
        const VqVector3d seen = orientation * (corner - bounds.getCenter());
        distance = std::max(distance, seen.z + std::max(std::abs(seen.x) / slopeAcross, std::abs(seen.y) / slopeUp));
    }
    return distance;
}

} // namespace

Viewer::Viewer(int width, int height)
    : m_viewport(this, L"Main", alViewport::DeferredTarget), m_view({}, {}, width, height, detailInPixels) {
    const GLContext current = currentGLContext();
    m_hardwareRenderer = std::make_unique<alHardwareRendererOGL>(current.device, current.context);
    if (!m_hardwareRenderer->initialize() || !m_viewport.initialize(0, 0, width, height))
        throw std::runtime_error("this OpenGL context cannot run the renderer");
    m_activeViewport = &m_viewport;
    m_pointLoadingWorker = std::make_unique<PointCloudRequests>(this, m_requests, m_requestMutex);

    m_viewport.setCameraFieldOfView(halfFieldOfView);
    m_viewport.setColor(dusk);
    m_viewport.setDoubleSidedLighting(true);
    setMoving(false);
    placeCamera(); // Gives the camera the shape of the viewport, which framing needs.
    getPointCloudProject()->addView(m_view);
}

Viewer::~Viewer() {
    cancelPointLoading(true); // The worker reads members of this class, which go before the engine state does.
}

const VoxelTreeRunTime& Viewer::open(const std::string& path) {
    auto scan = std::make_unique<VoxelTreeRunTime>(this);
    if (const VqCode code = scan->loadFromMedium(toWide(path)); !isLoadable(code)) {
        std::error_code ignored;
        throw std::runtime_error(path + ": " +
                                 (std::filesystem::exists(path, ignored) ? describe(code) : "no such file"));
    }
    if (!getPointCloudProject()->addScan(scan.get()))
        throw std::runtime_error(path + ": this scan is already open");
    if (!scan->hasNormals()) // Lighting is for the whole picture, and needs normals.
        m_viewport.setLightingEnabled(false);
    return *scan.release(); // The project owns it now.
}

void Viewer::frameProject() {
    if (getBoundingBox().isEmpty())
        return;
    if (const VqVector3d centre = getBoundingBox().getCenter(); centre.length() > farFromOrigin)
        moveOriginTo(globalToWorld(centre));

    const VqBox& bounds = getBoundingBox();
    const VqVector3d size = bounds.getSize();
    const bool isFlat = size.z < flatHeightShare * std::max(size.x, size.y);
    m_azimuth = framingAzimuth;
    m_elevation = isFlat ? flatFramingElevation : framingElevation;
    alVeyraCamera& camera = *m_viewport.getOrbitCamera();
    camera.setCenter(bounds.getCenter());
    camera.setDistance(distanceToSee(bounds, orientationFrom(m_azimuth, m_elevation), camera));
}

void Viewer::moveOriginTo(const VqVector3d& geoReference) {
    cancelPointLoading(true); // The worker reads the frames.
    if (!getWorldCoordInfo()->setGeoReference(geoReference))
        return;
    getPointCloudProject()->setGeoReference(geoReference);
    getPointCloudProject()->updateActiveLimitBox(); // It stayed where the scans were, and would hide them all.
}

void Viewer::resize(int width, int height) {
    m_viewport.updateViewport(0, 0, width, height);
}

void Viewer::orbit(double degreesAround, double degreesUp) {
    m_azimuth += degreesAround;
    m_elevation = std::clamp(m_elevation + degreesUp, -90.0, 90.0);
}

void Viewer::zoom(double factor) {
    alVeyraCamera& camera = *m_viewport.getOrbitCamera();
    camera.setDistance(std::clamp(camera.getDistance() * factor, nearestOrbit, farthestOrbit));
}

void Viewer::setMoving(bool moving) {
    getPointCloudProject()->setUseReduction(moving);
}

void Viewer::drawFrame() {
    // Beside a running pass a frame may lack even a loaded block: drawing skips the one that the worker has in hand.
    m_workerWasIdle = !m_pointLoadingWorker->IsRunning();

    placeCamera();
    cull();
    if (m_workerWasIdle && m_loadProgress < 1)
        handOver();

    m_hardwareRenderer->beginFrame();
    draw();
    light();
    m_hardwareRenderer->endFrame();
}

void Viewer::placeCamera() {
    alVeyraCamera& camera = *m_viewport.getOrbitCamera();
    const double distance = camera.getDistance();
    camera.setOrientation(orientationFrom(m_azimuth, m_elevation).toQuaternion());
    camera.setCameraNearPlane(distance / nearPlaneDivisor);
    camera.setCameraFarPlane(2 * distance + getBoundingBox().getSize().length());

    const int width = m_viewport.getWidth();
    const int height = m_viewport.getHeight();
    m_viewport.updateViewport(0, 0, width, height); // Computes the camera's matrices.
    m_view = alCameraView(camera.getCameraTransform(), camera.getProjectionMatrix(), width, height, detailInPixels);
}

/// Lists the blocks in view, and chooses a level of detail for each. Reads no file.
void Viewer::cull() {
    m_visible.clear();
    getPointCloudProject()->doFrustumCullingAndLODDetermination(m_visible);
    m_loadProgress = getPointCloudProject()->voxelLoadProgress(m_view, m_visible);
}

/// Gives the list to the worker, which streams in the missing points on its own thread: one pass for each `Start`.
void Viewer::handOver() {
    {
        const VqReadWriteMutex::WriteLock lock(m_requestMutex);
        m_requests = m_visible;
    }
    m_pointLoadingWorker->Start();
}

/// Draws the colours, normals and positions of the points loaded so far into the viewport's deferred target.
void Viewer::draw() {
    m_viewport.beginDeferredUsage(); // Also sets the camera's matrices, which `drawPoints` does not.
    const bool drawn = getPointCloudProject()->drawPoints(m_view, m_visible);
    m_viewport.endDeferredUsage();
    if (!drawn)
        throw std::runtime_error("the renderer lacks a point program");
}

/// Turns the deferred target into the picture.
void Viewer::light() {
    if (!drawLitPicture(*m_hardwareRenderer, m_viewport))
        throw std::runtime_error("the renderer lacks the lighting program");
}

std::optional<VqVector3d> Viewer::pick(int x, int y) const {
    constexpr int radius = 5;
    VqVector3d position;
    if (!getWorldCoordFromPickWithGlobalTransform(x, y, radius, position))
        return std::nullopt;
    return globalToWorld(position);
}
