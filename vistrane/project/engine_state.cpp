#include <vistrane/project/engine_state.h>

#include <vistrane/edit/selection_manager.h>
#include <vistrane/filter/multi_plane_filter.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/platform/math/math.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/project/point_cloud_requests.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/hardware_texture.h>
#include <vistrane/scene/camera.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/scene/viewport.h>

#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

/// The components of a unit normal add up to 1 along an axis, and to more in any other direction.
bool isAxisAligned(const alLimitBox& box) {
    constexpr double tolerance = 1e-5;
    double sum = 0;
    for (int face = 0; face < alLimitBox::faceCount; ++face) {
        const VqVector3d normal = toVqVector(box.getFaceAt(face)->getPlane().normal()).normalized();
        sum += std::abs(normal.x) + std::abs(normal.y) + std::abs(normal.z);
    }
    return VqMath::equals(sum, alLimitBox::faceCount, tolerance);
}

std::shared_ptr<VqBox> boundsOfCorners(const alLimitBox& box) {
    auto bounds = std::make_shared<VqBox>();
    for (int index = 0; index < alLimitBox::faceCount; ++index) {
        const alFace& face = *box.getFaceAt(index);
        for (int corner = 0; corner < face.getNumEdges(); ++corner)
            bounds->updateBounds(face.getVertexAt(corner)->position);
    }
    return bounds;
}

std::shared_ptr<MultiPlaneFilter> planesOfFaces(const alLimitBox& box) {
    auto planes = std::make_shared<MultiPlaneFilter>();
    for (int face = 0; face < alLimitBox::faceCount; ++face)
        planes->AddPlane(box.getFaceAt(face)->getPlane());
    return planes;
}

int rowFromBottom(const alViewport& viewport, int rowFromTop) {
    return viewport.getCamera()->getCameraHeight() - rowFromTop;
}

} // namespace

VqEngineState::VqEngineState() {
    m_project = std::make_unique<PointCloudProject>(this, false);
    m_selectionManager = std::make_unique<alPointSelectionManager>(this);
    m_activeLimitBox = std::make_unique<alLimitBox>();
}

VqEngineState::~VqEngineState() {
    cancelPointLoading(true);
    m_activeColorRampTexture.reset();
    m_selectionManager.reset();
    m_project.reset();
}

alCamera* VqEngineState::getActiveCamera() const {
    return m_activeViewport ? m_activeViewport->getCamera() : nullptr;
}

void VqEngineState::activateViewportColor(ViewportColorProvider::ColorId id) {
    m_viewportColors.activateColor(id);
}

void VqEngineState::setCustomViewportColor(const ViewportColor& color) {
    m_viewportColors.setCustomColor(color);
}

const ViewportColor& VqEngineState::getViewportColor() const {
    return m_viewportColors.getActiveColor();
}

const VqBox& VqEngineState::getBoundingBox() const {
    return m_project->getBoundingBox();
}

VqBox VqEngineState::getExpandedBoundingBox() const {
    return VqBox(getBoundingBox()).expand(m_boundingBoxExpansion);
}

const VqLimitBoxFilter* VqEngineState::getLimitBoxInGlobalCoordinates() {
    const alLimitBox* box = m_activeLimitBox.get();
    if (m_limitBoxFilter.built || !box || box->getNumFaces() < alLimitBox::faceCount)
        return &m_limitBoxFilter;

    if (isAxisAligned(*box))
        m_limitBoxFilter.box = boundsOfCorners(*box);
    else
        m_limitBoxFilter.planes = planesOfFaces(*box);
    m_limitBoxFilter.built = true;
    return &m_limitBoxFilter;
}

void VqEngineState::resetLimitBoxFilter() {
    m_limitBoxFilter.reset();
}

const VqVector3d& VqEngineState::getGeoReference() const {
    return m_project->getGeoReference();
}

VqSpatialReference* VqEngineState::getVantrelTransformation() const {
    return m_project ? m_project->getVantrelTransformation() : nullptr;
}

std::wstring VqEngineState::getProjectCurrentCoordinateSystem() const {
    return m_project ? m_project->getProjectCurrentCoordinateSystem() : std::wstring();
}

VqVector3d VqEngineState::worldDirection2GlobalDirection(const VqVector3d& direction) const {
    return m_worldCoordInfo.worldDirection2GlobalDirection(direction);
}

VqVector3d VqEngineState::globalDirection2worldDirection(const VqVector3d& direction) const {
    return m_worldCoordInfo.globalDirection2worldDirection(direction);
}

void VqEngineState::cancelPointLoading(bool wait) {
    if (!m_pointLoadingWorker || !m_pointLoadingWorker->IsRunning())
        return;
    m_pointLoadingWorker->Stop();
    if (wait)
        m_pointLoadingWorker->Join();
}

void VqEngineState::finishPointLoading() {
    if (m_pointLoadingWorker)
        m_pointLoadingWorker->Join();
}

double VqEngineState::getPointLoadingProgress() const {
    const auto* requests = dynamic_cast<const PointCloudRequests*>(m_pointLoadingWorker.get());
    return requests ? requests->GetProgress() : 0.0;
}

bool VqEngineState::getWorldCoordFromPickWithGlobalTransform(int x, int y, int radius, VqVector3d& out) const {
    return m_activeViewport &&
           m_activeViewport->getWorldCoordFromPick(x, rowFromBottom(*m_activeViewport, y), radius, out);
}

bool VqEngineState::getWorldCoordFromPickWithGlobalTransform(int x, int y, int radius, double maxDistance,
                                                             VqVector3d& out) const {
    return m_activeViewport &&
           m_activeViewport->getWorldCoordFromPick(x, rowFromBottom(*m_activeViewport, y), radius, maxDistance, out);
}

bool VqEngineState::intersectWithGlobalTransform(int x, int y, VqVector3d& hit, VqVector3d& origin,
                                                 VqVector3d& direction, int radius) const {
    hit = origin = direction = {};
    if (const alCamera* camera = getActiveCamera())
        camera->createRay(x, y, origin, direction);
    return getWorldCoordFromPickWithGlobalTransform(x, y, radius, hit);
}

bool VqEngineState::openFileStream(const std::wstring& id, const std::wstring& path) {
    auto file = std::make_unique<VqMemoryMapFile>(path);
    const bool opened = file->createFileHandleOnlyRead();

    const std::scoped_lock lock(m_fileStreamMutex);
    if (opened)
        m_fileStreams[id] = std::move(file);
    else
        m_fileStreams.erase(id);
    return opened;
}

bool VqEngineState::closeFileStream(const std::wstring& id) {
    const std::scoped_lock lock(m_fileStreamMutex);
    m_fileStreams.erase(id);
    return true;
}

EngineLinks::FileStreams::node_type VqEngineState::pauseFileStream(const std::wstring& id, const std::wstring& path) {
    // The node is made in a map of its own, so that the streams are untouched until it is ready.
    EngineLinks::FileStreams made;
    made.emplace(id, std::make_unique<VqMemoryMapFile>(path));
    auto paused = made.extract(made.begin());

    const std::scoped_lock lock(m_fileStreamMutex);
    m_fileStreams.erase(id);
    return paused;
}

void VqEngineState::resumeFileStream(EngineLinks::FileStreams::node_type paused) noexcept {
    if (paused.empty())
        return;
    const bool opened = paused.mapped()->createFileHandleOnlyRead();

    const std::scoped_lock lock(m_fileStreamMutex);
    if (!opened) {
        m_fileStreams.erase(paused.key());
        return;
    }
    auto held = m_fileStreams.find(paused.key());
    if (held == m_fileStreams.end())
        m_fileStreams.insert(std::move(paused));
    else
        held->second.swap(paused.mapped()); // The file held till now goes with the node.
}

bool VqEngineState::isFileStreamOpen(const std::wstring& id) const {
    const std::scoped_lock lock(m_fileStreamMutex);
    return m_fileStreams.contains(id);
}

} // namespace Calvenor::Vistrane::Engine
