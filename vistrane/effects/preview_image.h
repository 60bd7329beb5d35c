#pragma once

#include <vistrane/platform/math/box.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqMemoryMapFile;
}

namespace Calvenor::Vistrane::Engine {

class alHardwareRenderer;
class alRenderTarget;
class alVeyraCamera;
class VoxelTreeRunTime;
class VqEngineState;
struct VoxelRunTimeLod;

/// Makes a JPEG of scan files, seen from above, without adding them to the project. It loads no more points than the
/// picture has pixels for, and shows them as they are stored, deleted ones included. The camera stands as high above
/// the middle as the scans are wide and sees 1000 units far, so wider scans give an empty picture.
///
/// The renderer's context is current from construction to destruction; then the previous one is again.
///
///     PreviewImage preview(&engine);
///     if (preview.startPreviewImage(320, 240, 2) && preview.addScan(path) && preview.generatePreviewImage())
///         store(preview.getJPEGData(), preview.getJPEGSize());
class PreviewImage {
public:
    /// `engineState` must outlast the preview. Without a renderer it can dump, but not draw.
    explicit PreviewImage(VqEngineState* engineState);
    ~PreviewImage();
    PreviewImage(const PreviewImage&) = delete;
    PreviewImage& operator=(const PreviewImage&) = delete;

    /// Drops the last picture and prepares one that is drawn `scale` times as large (1, 2 or 3) and then shrunk.
    /// False for another scale, and for a size of which the device makes no target.
    bool startPreviewImage(int width, int height, int scale);
    /// False when the file is no usable scan. A scan added before the start is drawn, but not framed.
    bool addScan(const std::wstring& path);
    /// Draws the scans and releases them: a second call draws only those added since. False without a good start.
    ///
    /// The background is the gradient that the renderer's point-lighting program was last given, black at first.
    /// The renderer is left with the preview's matrices and its default depth state.
    bool generatePreviewImage();
    void endPreviewImage() {}

    /// Null and 0 without a picture. The bytes stay this object's, and last until the next start or picture.
    unsigned char* getJPEGData() { return m_jpeg.empty() ? nullptr : m_jpeg.data(); }
    int getJPEGSize() const { return static_cast<int>(m_jpeg.size()); }

    /// Writes the points that a preview of that size would draw; scan_dump.cpp shows the layout. It needs no start.
    /// False, with `dumpPath` as it was, when the scan does not load or the dump cannot be written. A scan that the
    /// camera does not see gives true and no file; a block that cannot be read is written with no points.
    bool dumpScanData(int width, int height, const std::wstring& scanPath, const std::wstring& dumpPath);

protected:
    using Bytes = std::vector<unsigned char>;
    using Levels = std::vector<VoxelRunTimeLod>;

    static constexpr float nearPlane = 0.01f;
    static constexpr float farPlane = 1000;
    /// Blocks are refined until their nodes span at most this many pixels.
    static constexpr float detail = 1;

    /// Null when the file does not load.
    std::unique_ptr<VoxelTreeRunTime> openScan(const std::wstring& path) const;
    static void frame(alVeyraCamera& camera, const VqBox& bounds, int width, int height);
    void setupCamera();

    /// Appends the blocks that the camera sees, each with the level at which a node spans at most `threshold` pixels.
    void getVisibleUmbrellaLeafNodeAndCalculateLOD(const VoxelTreeRunTime& scan, float threshold, Levels& out) const;
    static void getVisibleUmbrellaLeafNodeAndCalculateLOD(const alVeyraCamera* camera, const VoxelTreeRunTime& scan,
                                                          float threshold, Levels& out);
    /// A block that cannot be read stays without points.
    static void loadPointData(const VoxelTreeRunTime& scan, const Levels& levels);

    bool createDeferredFBO();
    bool createRenderTargetFBO();
    /// These four do nothing without their target.
    void beginDeferredUsage();
    void endDeferredUsage();
    void beginRenderTargetUsage();
    void endRenderTargerUsage();

    // The passes need a good start.

    /// Draws the points into the deferred target.
    void DeferredPass();
    void renderLIDARPoints(const VoxelTreeRunTime& scan, const Levels& levels);
    void renderTerrestialPoints(const VoxelTreeRunTime& scan, const Levels& levels);
    /// Shades the deferred target into the colour target, and captures that.
    void RenderPass();
    /// Encodes the bound target. A failed read leaves no picture.
    void captureData();

    /// From RGBA rows to RGB rows of `paddedRgbStride` length, with the size of the **result** given. Means are
    /// truncated.
    static Bytes shrink2x2(const Bytes& rgba, int width, int height) { return shrink(rgba, width, height, 2); }
    static Bytes shrink3x3(const Bytes& rgba, int width, int height) { return shrink(rgba, width, height, 3); }
    /// Replaces `out` by a file made from RGB rows, bottom row first, and returns its size: 0 on failure.
    static int MemJpegFromMem(const unsigned char* rows, int width, int height, std::size_t stride, Bytes& out);
    /// The bytes of a row of `bits` bits, rounded up to a multiple of four.
    static constexpr std::size_t FourByteAlign(std::size_t bits) { return (bits + 31) / 32 * 4; }

    /// These append what follows a dump's header, which is nothing without levels.
    static bool writeLIDARPoints(VqMemoryMapFile& file, const VoxelTreeRunTime& scan, const Levels& levels);
    static bool writeTerrestialPoints(VqMemoryMapFile& file, const VoxelTreeRunTime& scan, const Levels& levels);

    /// Releases everything but the scans that wait to be drawn.
    void clear();
    void clearCamera();
    void clearDeferredFBO();
    void clearRenderTargetFBO();
    void clearPreviewImageData() { m_pixels = Bytes(); }
    void clearJPEGData() { m_jpeg = Bytes(); }
    void clearBBox() { m_bounds.clear(); }

private:
    static Bytes shrink(const Bytes& rgba, int width, int height, int scale);
    int renderWidth() const { return m_width * m_scale; }
    int renderHeight() const { return m_height * m_scale; }
    void beginUsage(alRenderTarget* target, float clearAlpha);

    VqEngineState* m_engineState;
    alHardwareRenderer* m_renderer;
    int m_width = 0;
    int m_height = 0;
    int m_scale = 1;
    std::unique_ptr<alVeyraCamera> m_camera;
    std::unique_ptr<alRenderTarget> m_deferredTarget;
    std::unique_ptr<alRenderTarget> m_colorTarget;
    std::list<std::unique_ptr<VoxelTreeRunTime>> m_scans;
    VqBox m_bounds;
    Bytes m_pixels;
    Bytes m_jpeg;
};

} // namespace Calvenor::Vistrane::Engine
