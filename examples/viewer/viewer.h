#pragma once

#include <vistrane/platform/threads/mutex.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/visibility_records.h>
#include <vistrane/scene/camera_view.h>
#include <vistrane/scene/viewport.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <optional>
#include <string>
#include <vector>

using namespace Calvenor::Vistrane::Engine;

/// A host of the engine: it shows scans in the OpenGL context that is current for as long as it lives.
/// It derives from the engine state, and gives it a renderer, a viewport, a view and a worker.
/// What cannot be done throws `std::runtime_error`, with a message for the user.
class Viewer : public VqEngineState {
public:
    Viewer(int width, int height);
    ~Viewer() override;

    /// Opening reads no point; they stream in as the frames ask for them.
    const VoxelTreeRunTime& open(const std::string& path);
    /// Looks at all that is open, from the south and a little above, with z up.
    void frameProject();

    void resize(int width, int height);
    void orbit(double degreesAround, double degreesUp);
    /// Multiplies the distance from the centre.
    void zoom(double factor);
    /// While the camera moves, frames keep to the smaller of the viewport's two point budgets.
    void setMoving(bool moving);

    /// Draws what is loaded into the default framebuffer, and has the rest loaded in the background. Never waits.
    void drawFrame();
    /// The share of the last frame's blocks that had all their points.
    double loadProgress() const { return m_loadProgress; }
    /// Whether the last frame showed all that it wanted. Draw again until it has.
    bool isFrameComplete() const { return m_workerWasIdle && m_loadProgress == 1; }

    /// The point drawn at or near a pixel, counted from the top left, in the scans' own world coordinates.
    std::optional<VqVector3d> pick(int x, int y) const;

private:
    void moveOriginTo(const VqVector3d& geoReference);

    // The steps of a frame.
    void placeCamera();
    void cull();
    void handOver();
    void draw();
    void light();

    alViewport m_viewport;
    alCameraView m_view;    ///< The project knows it by its address.
    double m_azimuth = 0;   ///< Of the eye, in degrees from the south towards the east.
    double m_elevation = 0; ///< Of the eye, in degrees above the horizon.

    std::vector<ScanContainerID> m_visible; ///< The blocks in view, each with the level of detail that it needs.
    double m_loadProgress = 0;
    bool m_workerWasIdle = true; ///< When the last frame began.

    std::vector<ScanContainerID> m_requests; ///< Shared with the worker.
    VqReadWriteMutex m_requestMutex;
};
