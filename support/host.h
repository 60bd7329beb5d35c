#pragma once

// An engine that is ready to use, for tests and benchmarks.
//
//     support::Host host;                       // or Host(support::Graphics::Offscreen), to draw
//     VoxelTreeRunTime& scan = host.addScan(support::randomPoints(1000, VqBox({0, 0, 0}, {10, 10, 2})));
//     host.loadEverything();                    // every point, whatever the camera sees
//
//     host.lookAt({5, -10, 8}, {5, 5, 1});
//     host.runFrame();                          // cull, stream to the end, draw

#include <support/offscreen_context.h>
#include <support/picture.h>
#include <support/scan_builder.h>
#include <support/scratch_folder.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/project/point_cloud_requests.h>
#include <vistrane/scene/camera_view.h>
#include <vistrane/scene/color_ramp.h>
#include <vistrane/scene/veyra_camera.h>
#include <vistrane/scene/viewport.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace support {

using namespace Calvenor::Vistrane::Engine;

enum class Graphics {
    Without,   ///< No OpenGL context and no renderer. Everything but drawing works.
    Offscreen, ///< A context of the host's own, current from construction on.
};

/// What has to outlive the engine state, and so is a base before it.
struct HostSurroundings {
    HostSurroundings(Graphics graphics, int width, int height);

    ScratchFolder m_folder;
    std::optional<OffscreenContext> m_context;
    std::vector<ScanContainerID> m_requests;
    VqReadWriteMutex m_requestMutex;
};

/// Has a viewport with an orbit camera, one registered view that follows that camera, and a worker.
/// Whatever cannot be done throws `std::runtime_error`.
class Host : private HostSurroundings, public VqEngineState {
public:
    using DrawStats = PointCloudProject::DrawStats;

    explicit Host(Graphics graphics = Graphics::Without, int width = 200, int height = 150);
    ~Host() override;

    PointCloudProject& project() { return *getPointCloudProject(); }
    alPointSelectionManager& editing() { return *getPointSelectionManager(); }
    WorkerThread& worker() { return *m_pointLoadingWorker; }
    /// While a test holds it for writing, a pass cannot get to its requests.
    VqReadWriteMutex& requestMutex() { return m_requestMutex; }
    alViewport& viewport() { return m_viewport; }
    /// Call `updateView` after changing it.
    alVeyraCamera& camera() { return *m_viewport.getOrbitCamera(); }
    /// Always the same object, and view 0 of the project.
    alCameraView& view() { return m_view; }
    /// For files that go when the host does.
    const ScratchFolder& folder() const { return m_folder; }
    void setProjectFile(const std::wstring& path) { m_projectFile = path; }

    // Scans

    /// Loads a scan file and adds it to the project.
    VoxelTreeRunTime& addScan(const std::filesystem::path& path);
    /// Builds a scan file in `folder()` first.
    VoxelTreeRunTime& addScan(std::span<const ScanPoint> points, const ScanOptions& options = {});
    VoxelTreeRunTime& addScan(std::size_t pointCount, const PointSource& source, const ScanOptions& options = {});
    /// Which point went where in a scan that this host built.
    const BuiltScan& layoutOf(const VoxelTreeRunTime& scan) const { return m_layouts.at(scan.getFileName()); }
    /// Gives the project and the frames the same values, and refits the limit box. False, and nothing changed, for a
    /// transform without an inverse or a geo reference that is not finite.
    bool setFrames(const VqVector3d& geoReference, const VqTransform& toGlobalFromWorld = {});
    /// Loads every point of every scan, on the calling thread.
    void loadEverything();

    // The camera. Positions are in the global frame.

    /// `up` must not be along the line of sight.
    void lookAt(const VqVector3d& eye, const VqVector3d& target, const VqVector3d& up = {0, 0, 1});
    /// Looks along `direction` from far enough to see the project's whole bounds.
    void lookAtEverything(const VqVector3d& direction = {0.3, 1, -0.6});
    /// Makes the viewport and the view follow the camera.
    void updateView();
    /// The view refines a block until its nodes span at most this many pixels; 1 at first.
    void setDetail(float pixels);

    // A frame, and its steps

    /// Culls, waits until the worker has loaded what that asks for, and draws if there are graphics.
    /// Afterwards `visible()` has all its points available and delivered, so every kind of picking works.
    DrawStats runFrame();

    /// Replaces `visible()`.
    std::vector<ScanContainerID>& cull();
    std::vector<ScanContainerID>& visible() { return m_visible; }
    /// Hands `visible()` to the worker and starts it. False when it is still running.
    bool startLoading();
    /// Marks the available points of `visible()` as delivered.
    void deliver();
    /// Draws `visible()` into the viewport's deferred target.
    DrawStats draw();

    // What was drawn

    /// Without lighting; transparent black where there is no point. A point's alpha is its intensity.
    Picture colours();
    /// The position of the point at a pixel of `colours()`, so counted from the bottom.
    std::optional<VqVector3d> positionAt(int x, int y);
    /// Gives the engine a blue, green and red colour ramp, and with graphics its texture.
    alColorRamp& useColorRamp();

private:
    std::filesystem::path nextScanPath() const;
    VoxelTreeRunTime& addBuiltScan(BuiltScan built);

    alViewport m_viewport;
    alCameraView m_view;
    std::optional<alColorRamp> m_colorRamp;
    float m_detail = 1.0f;
    std::vector<ScanContainerID> m_visible;
    std::map<std::wstring, BuiltScan> m_layouts;
};

} // namespace support
