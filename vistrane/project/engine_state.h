#pragma once

#include <vistrane/filter/limit_box_filter.h>
#include <vistrane/project/coordinate_frames.h>
#include <vistrane/scene/viewport_color.h>
#include <vistrane/voxel/engine_links.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Calvenor::Vistrane::Foundation {
class VqMemoryMapFile;
class VqSpatialReference;
} // namespace Calvenor::Vistrane::Foundation

namespace Calvenor::Vistrane::Engine {

class alCamera;
class alColorRamp;
class alHardwareRenderer;
class alHardwareTexture;
class alLimitBox;
class alPointSelectionManager;
class alViewport;
class PointCloudProject;
class WorkerThread;

/// The engine's top object, through which nearly every class reaches the others.
///
/// A host derives from it and fills the protected members in its own constructor. Everything is for the host's
/// thread unless it says otherwise. The request list and mutex that the worker reads are members of the derived class
/// and die before this one, so the derived destructor begins with `cancelPointLoading(true)`.
class VqEngineState {
public:
    VqEngineState(const VqEngineState&) = delete;
    VqEngineState& operator=(const VqEngineState&) = delete;

    // The parts. The first three always exist; the others are null until the host sets them.

    PointCloudProject* getPointCloudProject() { return m_project.get(); }
    const PointCloudProject* getPointCloudProject() const { return m_project.get(); }
    alPointSelectionManager* getPointSelectionManager() { return m_selectionManager.get(); }
    const alPointSelectionManager* getPointSelectionManager() const { return m_selectionManager.get(); }
    alLimitBox* getActiveLimitBox() { return m_activeLimitBox.get(); }
    const alLimitBox* getActiveLimitBox() const { return m_activeLimitBox.get(); }
    alViewport* getActiveViewport() const { return m_activeViewport; }
    alCamera* getActiveCamera() const;
    alHardwareRenderer* getHardwareRenderer() const { return m_hardwareRenderer.get(); }
    alColorRamp* getActiveColorRamp() const { return m_activeColorRamp; }
    alHardwareTexture* getActiveColorRampTexture() const { return m_activeColorRampTexture.get(); }
    const std::wstring& getProjectFile() const { return m_projectFile; }

    // Flags, safe on any thread.

    bool getCanDrawWorld() const { return m_canDrawWorld; }
    void setCanDrawWorld(bool canDraw) { m_canDrawWorld = canDraw; }
    bool getForceRefine() const { return m_forceRefine; }
    void setForceRefine(bool force) { m_forceRefine = force; }
    /// Whether the worker loads points, and newly loaded points receive the editing state.
    bool refinePointsEnabled() const { return m_canDrawWorld || m_forceRefine; }
    /// The engine sets the flag when the picture is out of date; the host clears it when it has redrawn.
    void setWorldDirty(bool dirty) { m_worldDirty = dirty; }
    bool getWorldDirty() const { return m_worldDirty; }

    // Viewport colours.

    void activateViewportColor(ViewportColorProvider::ColorId id);
    void setCustomViewportColor(const ViewportColor& color);
    const ViewportColor& getViewportColor() const;

    // Bounds, in the global frame.

    /// The bounds of the visible scans.
    const VqBox& getBoundingBox() const;
    /// The same, grown on every side by the expansion size.
    VqBox getExpandedBoundingBox() const;
    double getBoundingBoxExpansionSize() const { return m_boundingBoxExpansion; }
    void setBoundingBoxExpansionSize(double size) { m_boundingBoxExpansion = size; }

    /// The active limit box as a test for boxes; never null. It is cached: call `resetLimitBoxFilter` after moving the
    /// box.
    const VqLimitBoxFilter* getLimitBoxInGlobalCoordinates();
    void resetLimitBoxFilter();

    // Frames and coordinate systems; see coordinate_frames.h.

    VqWorldCoordInfo* getWorldCoordInfo() { return &m_worldCoordInfo; }
    const VqWorldCoordInfo* getWorldCoordInfo() const { return &m_worldCoordInfo; }
    /// The project's geo reference, not the one of `getWorldCoordInfo()`.
    const VqVector3T<double>& getGeoReference() const;
    VqTransform getToGlobalFromWorldTransform() const { return m_worldCoordInfo.getToGlobalFromWorld(); }
    VqTransform getToWorldFromGlobalTransform() const { return m_worldCoordInfo.getToWorldFromGlobal(); }
    VqSpatialReference* getVantrelTransformation() const;
    std::wstring getProjectCurrentCoordinateSystem() const;

    template <FrameValue T = VqVector3T<double>>
    T worldToGeoGlobal(const T& value) const {
        return m_worldCoordInfo.worldToGeoGlobal(value);
    }
    template <FrameValue T = VqVector3T<double>>
    T geoGlobalToWorld(const T& value) const {
        return m_worldCoordInfo.geoGlobalToWorld(value);
    }
    template <FrameValue T = VqVector3T<double>>
    T worldToGlobal(const T& value) const {
        return m_worldCoordInfo.worldToGlobal(value);
    }
    template <FrameValue T = VqVector3T<double>>
    T globalToWorld(const T& value) const {
        return m_worldCoordInfo.globalToWorld(value);
    }
    template <PreciseFrameValue T = VqVector3T<double>>
    T globalToGeoGlobal(const T& value) const {
        return m_worldCoordInfo.globalToGeoGlobal(value);
    }
    template <PreciseFrameValue T = VqVector3T<double>>
    T geoGlobalToGlobal(const T& value) const {
        return m_worldCoordInfo.geoGlobalToGlobal(value);
    }
    VqVector3T<double> worldDirection2GlobalDirection(const VqVector3T<double>& direction) const;
    VqVector3T<double> globalDirection2worldDirection(const VqVector3T<double>& direction) const;

    // The point-loading worker. Without one, these do nothing and the progress is 0.

    /// Asks the running pass to end after the block it is loading, and with `wait` returns when it has.
    void cancelPointLoading(bool wait);
    /// Waits until the running pass has loaded all it was asked for.
    void finishPointLoading();
    double getPointLoadingProgress() const;

    // Picking from the positions last drawn into the active viewport. Pixels count from the top left, results are in
    // the global frame, and without a viewport nothing is found.

    bool getWorldCoordFromPickWithGlobalTransform(int x, int y, int radius, VqVector3T<double>& out) const;
    bool getWorldCoordFromPickWithGlobalTransform(int x, int y, int radius, double maxDistance,
                                                  VqVector3T<double>& out) const;
    /// Also gives the camera's ray through the pixel. Outputs that have no value are set to zero.
    bool intersectWithGlobalTransform(int x, int y, VqVector3T<double>& hit, VqVector3T<double>& origin,
                                      VqVector3T<double>& direction, int radius) const;

    // Scan files that are held open for reading, by scan id. Safe on any thread.

    /// Replaces the file held under `id`. False when `path` cannot be opened; nothing is held under `id` then.
    bool openFileStream(const std::wstring& id, const std::wstring& path);
    /// True also when nothing was held.
    bool closeFileStream(const std::wstring& id);
    /// Closes the file held under `id`, and gives back what reopens it on `path`: that may throw `std::bad_alloc`,
    /// and the file is then held as it was.
    EngineLinks::FileStreams::node_type pauseFileStream(const std::wstring& id, const std::wstring& path);
    /// Opens a file that `pauseFileStream` gave and holds it under its id, or nothing under that id when the file
    /// cannot be opened. It allocates nothing, so it may run while a `std::bad_alloc` unwinds. An empty `paused` does
    /// nothing.
    void resumeFileStream(EngineLinks::FileStreams::node_type paused) noexcept;
    bool isFileStreamOpen(const std::wstring& id) const;

protected:
    VqEngineState();
    /// Stops the worker before anything else goes. With a renderer, its context must be current.
    virtual ~VqEngineState();

    alViewport* m_activeViewport = nullptr;   ///< The host's. The worker reads it: replace it between passes.
    alColorRamp* m_activeColorRamp = nullptr; ///< The host's.
    std::unique_ptr<alHardwareRenderer> m_hardwareRenderer;
    std::unique_ptr<alHardwareTexture> m_activeColorRampTexture;
    std::unique_ptr<WorkerThread> m_pointLoadingWorker; ///< A `PointCloudRequests`.
    std::unique_ptr<alLimitBox> m_activeLimitBox;
    std::wstring m_projectFile;

private:
    std::atomic<bool> m_canDrawWorld{true};
    std::atomic<bool> m_forceRefine{false};
    std::atomic<bool> m_worldDirty{false};
    double m_boundingBoxExpansion = 0.01;
    VqWorldCoordInfo m_worldCoordInfo;
    ViewportColorProvider m_viewportColors;
    VqLimitBoxFilter m_limitBoxFilter;
    mutable std::mutex m_fileStreamMutex;
    EngineLinks::FileStreams m_fileStreams;
    std::unique_ptr<PointCloudProject> m_project;
    std::unique_ptr<alPointSelectionManager> m_selectionManager;
};

} // namespace Calvenor::Vistrane::Engine
