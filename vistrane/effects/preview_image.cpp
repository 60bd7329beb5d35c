// The life of a `PreviewImage`, its choice of points, and the encoding of its picture.

#include <vistrane/effects/preview_image.h>

#include <vistrane/effects/gl_object.h>
#include <vistrane/effects/jpeg_encoder.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/render_target.h>
#include <vistrane/scene/veyra_camera.h>
#include <vistrane/voxel/screen_levels.h>
#include <vistrane/voxel/voxel_container.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

// The pixels to draw and read back grow with the square of the scale: 3 already means nine for
// each one in the finished picture.
constexpr int largestScale = 3;

} // namespace

PreviewImage::PreviewImage(VqEngineState* engineState)
    : m_engineState(engineState), m_renderer(engineState ? engineState->getHardwareRenderer() : nullptr) {
    if (m_renderer)
        m_renderer->activateContext();
}

PreviewImage::~PreviewImage() {
    // The targets own OpenGL objects, so they are released while the context is still active; left
    // to the members' own destructors, they would go after it.
    clear();
    if (m_renderer)
        m_renderer->deactivateContext();
}

void PreviewImage::clear() {
    clearRenderTargetFBO();
    clearDeferredFBO();
    clearCamera();
    clearBBox();
    clearPreviewImageData();
    clearJPEGData();
}

void PreviewImage::clearCamera() {
    m_camera.reset();
}

void PreviewImage::clearDeferredFBO() {
    m_deferredTarget.reset();
}

void PreviewImage::clearRenderTargetFBO() {
    m_colorTarget.reset();
}

// Starts over with an empty picture. Call it before addScan, because clear also resets the bounds
// that addScan gathers.
bool PreviewImage::startPreviewImage(int width, int height, int scale) {
    clear();
    // The scale is checked first, as it is a divisor further on. The last test keeps the enlarged
    // sides within int: at scale 3 a side may be at most 715827882.
    if (!m_renderer || scale < 1 || scale > largestScale || std::min(width, height) < 1 ||
        std::max(width, height) > std::numeric_limits<int>::max() / scale)
        return false;
    m_width = width;
    m_height = height;
    m_scale = scale;
    m_camera = std::make_unique<alVeyraCamera>();
    // The size is stored by now, since both targets are created from it. If either fails,
    // generatePreviewImage finds a target missing and refuses.
    return createDeferredFBO() && createRenderTargetFBO();
}

// Choosing the points

std::unique_ptr<VoxelTreeRunTime> PreviewImage::openScan(const std::wstring& path) const {
    auto scan = std::make_unique<VoxelTreeRunTime>(m_engineState);
    scan->setUseFileHeaderTransform(true);
    return isLoadable(scan->loadFromMedium(path)) ? std::move(scan) : nullptr;
}

bool PreviewImage::addScan(const std::wstring& path) {
    auto scan = openScan(path);
    if (!scan)
        return false;
    // Grows the bounds in the space that all scans share, so that the camera later takes in every
    // one of them.
    m_bounds.updateBounds(scan->getTransformedBounds());
    m_scans.push_back(std::move(scan));
    return true;
}

// Fits the camera to the bounds. It works at the enlarged size, so the levels of detail are chosen
// for the pixels actually drawn and not for the finished picture.
void PreviewImage::frame(alVeyraCamera& camera, const VqBox& bounds, int width, int height) {
    constexpr float fieldOfView = 45;
    camera.setSize(width, height);
    camera.zoomExtents(bounds);
    camera.calcProjection(fieldOfView, width, height, nearPlane, farPlane);
    camera.calcModelviewMat();
    camera.apply();
}

void PreviewImage::setupCamera() {
    frame(*m_camera, m_bounds, renderWidth(), renderHeight());
}

void PreviewImage::getVisibleUmbrellaLeafNodeAndCalculateLOD(const VoxelTreeRunTime& scan, float threshold,
                                                             Levels& out) const {
    getVisibleUmbrellaLeafNodeAndCalculateLOD(m_camera.get(), scan, threshold, out);
}

// Appends to out without emptying it, so the caller passes an empty list. The entries point to
// blocks that the scan still owns.
void PreviewImage::getVisibleUmbrellaLeafNodeAndCalculateLOD(const alVeyraCamera* camera, const VoxelTreeRunTime& scan,
                                                             float threshold, Levels& out) {
    const ScreenLevels screen(camera->getProjectionMatrix(), camera->getCameraTransform(), camera->getCameraWidth(),
                              threshold);
    for (VoxelContainer* block : scan.getVoxelContainerList()) {
        // No level means that the block is left out altogether. The last index, the level count
        // less one, is passed as the limit.
        if (const auto level = screen.levelOf(*block, block->getLevelCount() - 1))
            out.push_back({block, *level});
    }
}

void PreviewImage::loadPointData(const VoxelTreeRunTime& scan, const Levels& levels) {
    VqMemoryMapFile file(scan.getFileName());
    // Without the file nothing is loaded, and the scan simply adds no points to the picture.
    if (!file.createFileHandleOnlyRead())
        return;
    for (const auto& [block, level] : levels) {
        if (scan.isLidarData())
            block->loadLidarLODInternalNoSelection(level, &file);
        else
            block->loadTerrestialLODInternalNoSelection(level, &file);
    }
}

// Encoding the picture

void PreviewImage::captureData() {
    // Comes first, so that a failed read leaves the JPEG empty and generatePreviewImage answers
    // false instead of offering an older picture.
    clearJPEGData();
    m_pixels.assign(rgbaBytes * renderWidth() * renderHeight(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (!readRgba(0, 0, renderWidth(), renderHeight(), m_pixels.data()))
        return;
    m_pixels = shrink(m_pixels, m_width, m_height, m_scale);
    MemJpegFromMem(m_pixels.data(), m_width, m_height, paddedRgbStride(m_width), m_jpeg);
}

// Averages each square of scale x scale pixels into one and drops the alpha. The mean is rounded
// down: 255, 255, 255 and 254 give 1019 / 4 = 254.
PreviewImage::Bytes PreviewImage::shrink(const Bytes& rgba, int width, int height, int scale) {
    const std::size_t sourceStride = rgbaBytes * width * scale;
    const auto meanOfSquare = [&](std::size_t first) {
        int sum = 0;
        for (int y = 0; y < scale; ++y)
            for (int x = 0; x < scale; ++x)
                sum += rgba[first + y * sourceStride + x * rgbaBytes];
        return static_cast<unsigned char>(sum / (scale * scale));
    };

    // Rows may end in padding, which stays zero. The encoder must be given this same stride, as
    // captureData does.
    const std::size_t stride = paddedRgbStride(width);
    Bytes rgb(stride * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (std::size_t channel = 0; channel < rgbBytes; ++channel)
                rgb[y * stride + x * rgbBytes + channel] =
                    meanOfSquare((y * sourceStride + x * rgbaBytes) * scale + channel);
    return rgb;
}

// Returns the number of bytes, which is 0 when the encoder produced nothing.
int PreviewImage::MemJpegFromMem(const unsigned char* rows, int width, int height, std::size_t stride, Bytes& out) {
    out = encodeJpeg(rows, width, height, stride);
    return static_cast<int>(out.size());
}

} // namespace Calvenor::Vistrane::Engine
