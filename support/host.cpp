/*
 * Puts together a working engine and steps it through frames; the constructor makes the viewport,
 * the worker and, with graphics, a renderer. Scans enter through the `addScan` overloads, which
 * all end in the one that loads a file. In a frame, `cull` fills `m_visible`, `startLoading`
 * copies it to `m_requests` for the worker, and `deliver` and `draw` then use the culled list.
 * `m_context` is empty without graphics, and `runFrame` then skips the drawing.
 */
#include <support/host.h>

#include <support/require.h>
#include <vistrane/platform/math/math.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/image.h>
#include <vistrane/render/render_target.h>

#include <cmath>
#include <cstring>
#include <string>

namespace support {
namespace {

// Drops the points it is given: `deliver` needs only the marks that the project sets while it
// hands them out.
class TakesEverything : public PointManager {
    void reservePoints(std::uint32_t, std::uint32_t) override {}
    void addLidarPoints(VoxelContainer*, std::uint32_t&, int, int) override {}
    void addTerrestrialPoints(VoxelContainer*, std::uint32_t&, int, int) override {}
};

} // namespace

HostSurroundings::HostSurroundings(Graphics graphics, int width, int height) {
    if (graphics == Graphics::Offscreen)
        m_context.emplace(width, height);
}

// `m_context` belongs to a base, so it already exists when the viewport's flags depend on it.
// `m_view` starts with placeholder matrices, and `updateView` fills it before the project is given
// it.
Host::Host(Graphics graphics, int width, int height)
    : HostSurroundings(graphics, width, height),
      m_viewport(this, L"Host", m_context ? int{alViewport::DeferredTarget} : 0), m_view({}, {}, width, height, 1.0f) {
    if (m_context) {
        m_hardwareRenderer = std::make_unique<alHardwareRendererOGL>(m_context->device(), m_context->context());
        require(m_hardwareRenderer->initialize(), "the renderer cannot be initialised");
    }
    m_activeViewport = &m_viewport;
    require(m_viewport.initialize(0, 0, width, height), "the viewport cannot be initialised");
    m_pointLoadingWorker = std::make_unique<PointCloudRequests>(this, m_requests, m_requestMutex);
    updateView();
    project().addView(view());
}

// The viewport and the ramp are members and die before the engine state, so its pointers to them
// are cleared here. Loading is cancelled first, while everything the worker may use still exists.
Host::~Host() {
    cancelPointLoading(true);
    m_activeViewport = nullptr;
    m_activeColorRamp = nullptr;
}

VoxelTreeRunTime& Host::addScan(const std::filesystem::path& path) {
    auto scan = std::make_unique<VoxelTreeRunTime>(this);
    const VqCode code = scan->loadFromMedium(toWide(path.native()));
    require(isLoadable(code), path.string() + ": " + describe(code));
    // The project takes the scan over only on success; until `release`, a throw here frees it.
    require(project().addScan(scan.get()), path.string() + ": the project has a scan with that id");
    return *scan.release();
}

VoxelTreeRunTime& Host::addScan(std::span<const ScanPoint> points, const ScanOptions& options) {
    return addBuiltScan(buildScan(nextScanPath(), points, options));
}

VoxelTreeRunTime& Host::addScan(std::size_t pointCount, const PointSource& source, const ScanOptions& options) {
    return addBuiltScan(buildScan(nextScanPath(), pointCount, source, options));
}

// The number is that of the layouts kept so far: `scan0.scan`, then `scan1.scan`. A scan that
// fails to load leaves no layout, so the next one built gets the same name.
std::filesystem::path Host::nextScanPath() const {
    return m_folder / ("scan" + std::to_string(m_layouts.size()) + ".scan");
}

VoxelTreeRunTime& Host::addBuiltScan(BuiltScan built) {
    VoxelTreeRunTime& scan = addScan(toUtf8(built.path));
    m_layouts[scan.getFileName()] = std::move(built);
    return scan;
}

bool Host::setFrames(const VqVector3d& geoReference, const VqTransform& toGlobalFromWorld) {
    finishPointLoading();
    // The order matters: a geo reference that is not finite ends the test before the transform is
    // set, and a refused transform returns before the project is touched.
    if (!geoReference.isFinite() || !getWorldCoordInfo()->setToGlobalFromWorld(toGlobalFromWorld))
        return false;
    getWorldCoordInfo()->setGeoReference(geoReference);
    project().setGeoReference(geoReference);
    project().setToGlobalFromWorldTransform(toGlobalFromWorld);
    project().updateActiveLimitBox();
    return true;
}

void Host::loadEverything() {
    finishPointLoading();
    for (const VoxelTreeRunTime* scan : project().getAllScans()) {
        for (VoxelContainer* block : scan->getVoxelContainerList())
            require(block->loadLevel(LodRecord::maxLevel, nullptr, true), "a block cannot be loaded");
    }
}

void Host::lookAt(const VqVector3d& eye, const VqVector3d& target, const VqVector3d& up) {
    camera().setCenter(target);
    camera().setDistance(eye.distanceTo(target));
    camera().setOrientation(VqTransform::lookAt(eye, target, up).getRotation().toQuaternion());
    updateView();
}

void Host::lookAtEverything(const VqVector3d& direction) {
    const VqBox& bounds = project().getBoundingBox();
    const double radius = std::max(bounds.getSize().length() / 2, 0.1);
    const double distance = 1.05 * radius / std::sin(VqMath::toRadians(camera().getCameraVerticalFieldOfView()));
    // The far side of the bounding sphere lies at `distance + radius`. The distance is at least
    // 1.05 radii, as a sine is at most 1, so twice the distance reaches beyond it.
    camera().setCameraFarPlane(std::max(camera().getCameraFarPlane(), 2 * distance));
    // Straight up or down, as for (0, 0, -1), the z axis would lie along the line of sight, so y
    // is up instead.
    const bool vertical = direction.x == 0 && direction.y == 0;
    lookAt(bounds.getCenter() - direction.normalized() * distance, bounds.getCenter(),
           vertical ? VqVector3d(0, 1, 0) : VqVector3d(0, 0, 1));
}

void Host::updateView() {
    const int width = m_viewport.getWidth();
    const int height = m_viewport.getHeight();
    require(m_viewport.updateViewport(0, 0, width, height), "the viewport cannot be updated");
    m_view = alCameraView(camera().getCameraTransform(), camera().getProjectionMatrix(), width, height, m_detail);
}

void Host::setDetail(float pixels) {
    m_detail = pixels;
    updateView();
}

Host::DrawStats Host::runFrame() {
    // `startLoading` fails while an earlier pass still runs, so that one has to end first.
    finishPointLoading();
    cull();
    require(startLoading(), "the worker cannot be started");
    finishPointLoading();
    cull(); // The worker notes what has become available in its own copy of the list only.
    deliver();
    return m_context ? draw() : DrawStats{};
}

std::vector<ScanContainerID>& Host::cull() {
    m_visible.clear();
    project().doFrustumCullingAndLODDetermination(m_visible);
    return m_visible;
}

// The worker gets a copy, so a later `cull` can replace `m_visible` without touching its list. The
// inner block gives the lock back before the worker starts and wants it.
bool Host::startLoading() {
    {
        const VqReadWriteMutex::WriteLock lock(m_requestMutex);
        m_requests = m_visible;
    }
    return m_pointLoadingWorker->Start();
}

void Host::deliver() {
    TakesEverything manager;
    project().fillPointCloudBuffer(view(), m_visible, manager);
}

Host::DrawStats Host::draw() {
    require(m_context.has_value(), "this host has no graphics");
    DrawStats stats;
    m_hardwareRenderer->beginFrame();
    m_viewport.beginDeferredUsage();
    // The result is checked only after the frame is closed, so a draw that answers false leaves
    // neither the deferred usage nor the frame open.
    const bool drawn = project().drawPoints(view(), m_visible, &stats);
    m_viewport.endDeferredUsage();
    m_hardwareRenderer->endFrame();
    require(drawn, "the points cannot be drawn");
    return stats;
}

Picture Host::colours() {
    require(m_context.has_value(), "this host has no graphics");
    alImage image;
    image.setFormat(ImageFormat::RGBA8);
    require(m_viewport.getDeferredRenderTarget()->getTexture(0)->getImageData(image), "the picture cannot be read");
    Picture picture{image.getWidth(), image.getHeight(), std::vector<Rgba>(image.getPixelCount(0, 1))};
    std::memcpy(picture.pixels.data(), image.getPixels(), picture.pixels.size() * sizeof(Rgba));
    return picture;
}

std::optional<VqVector3d> Host::positionAt(int x, int y) {
    VqVector3d position;
    return m_viewport.getWorldCoordFromPick(x, y, 1, position) ? std::optional(position) : std::nullopt;
}

alColorRamp& Host::useColorRamp() {
    m_activeColorRamp = &m_colorRamp.emplace(L"Hue");
    m_colorRamp->createDefaultHue();
    if (m_context) {
        const int width = m_colorRamp->getTextureWidth();
        alImage image;
        unsigned char* texels = image.create(ImageFormat::RGB8, width, 1, 1, 1, 1);
        std::memcpy(texels, m_colorRamp->getTextureData(), image.getSliceSize());
        m_activeColorRampTexture.reset(
            m_hardwareRenderer->createTexture(&image, alSamplerState::linearClamped(), false));
        require(m_activeColorRampTexture != nullptr, "the ramp's texture cannot be made");
    }
    return *m_colorRamp;
}

} // namespace support
