#pragma once

// From a pixel to a position, and from a position to the loaded point that is there.

#include <vistrane/platform/code.h>
#include <vistrane/platform/math/vector.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;
class VoxelTreeRunTime;
class VqEngineState;

/// The look-ups answer with these two, never with `VqCode::Success`.
inline constexpr VqCode pointNotFound{0};
inline constexpr VqCode pointFound{1};

class ScreenCoordConverter {
public:
    /// Searches what the active viewport last drew, in square rings around a pixel counted from the top left, out to
    /// `radius` (held within 0 to 10). The first ring that has points gives the one of them nearest to the eye, in the
    /// global frame.
    static VqCode convertScreenCoord2WorldCoord(int x, int y, VqEngineState* state, VqVector3d& result, int radius);
};

class PointBelongerDectecter {
public:
    struct PointBelonger {
        int m_scanIndex = -1; ///< In the list that was searched.
        VoxelTreeRunTime* m_scan = nullptr;
        VoxelContainer* m_container = nullptr;
        int m_pointIndex = -1;
    };

    /// Searches the loaded points, shown or not, of the blocks that contain `position`, which is in the global frame.
    /// `result` receives the nearest one; it counts as found within about 3.5 cm.
    static VqCode detectThePointBlonger(const VqVector3d& position, VqEngineState* state, PointBelonger& result);
    static VqCode detectThePointBelongerInScans(const VqVector3d& position, const std::vector<VoxelTreeRunTime*>& scans,
                                                PointBelonger& result);
};

} // namespace Calvenor::Vistrane::Engine
