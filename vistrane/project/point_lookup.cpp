/*
 * Turns a pixel into a global position by hit tests around it, and a global position into the
 * nearest loaded point by narrowing from scan boxes to block boxes to points. The two look-ups
 * share no state: each searches only the engine state or the list of scans that it is given. Both
 * answer with pointFound or pointNotFound, and the position look-up may fill its result even when
 * it answers pointNotFound.
 */
#include <vistrane/project/point_lookup.h>

#include <vistrane/project/engine_state.h>
#include <vistrane/project/placed_block.h>
#include <vistrane/project/point_cloud_project.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr int largestRing = 10;
constexpr int pickRadius = 5;
/// A point on the face of a box is in it, whatever the rounding.
constexpr double boxMargin = 10 * std::numeric_limits<float>::epsilon();
constexpr double squaredMatchDistance = 0.00125;

// Tests only the border of the square, because the caller has already tried the smaller rings:
// ring 2 makes 16 hit tests for its 25 pixels. Empty when none of them hits.
std::optional<VqVector3d> nearestOnRing(const VqEngineState& state, int x, int y, int ring) {
    std::optional<VqVector3d> nearest;
    double nearestDepth = 0;
    for (int dy = -ring; dy <= ring; ++dy) {
        for (int dx = -ring; dx <= ring; ++dx) {
            VqVector3d hit, origin, direction;
            if (std::max(std::abs(dx), std::abs(dy)) != ring ||
                !state.intersectWithGlobalTransform(x + dx, y + dy, hit, origin, direction, pickRadius))
                continue;
            // Depth is measured along each pixel's own ray, and the strict comparison keeps the
            // earlier pixel on a tie.
            if (const double depth = (hit - origin).dot(direction); !nearest || depth < nearestDepth) {
                nearest = hit;
                nearestDepth = depth;
            }
        }
    }
    return nearest;
}

bool nearlyContains(VqBox box, const VqVector3d& position) {
    return box.expand(boxMargin).contains(position);
}

/// The index of the block's nearest point, if that is nearer than `squaredDistance`, which it then replaces.
std::optional<int> findNearerPoint(const VoxelContainer& container, const VqVector3d& position,
                                   double& squaredDistance) {
    const PlacedBlock block(container);
    std::optional<int> nearest;
    container.visitPoints([&](auto points) {
        for (int index = 0; index < std::ssize(points); ++index) {
            const double candidate = (block.position(points[index]) - position).lengthSquared();
            if (candidate < squaredDistance) {
                squaredDistance = candidate;
                nearest = index;
            }
        }
    });
    return nearest;
}

} // namespace

VqCode ScreenCoordConverter::convertScreenCoord2WorldCoord(int x, int y, VqEngineState* state, VqVector3d& result,
                                                           int radius) {
    if (!state)
        return pointNotFound;
    // A negative radius still tests the pixel itself, as ring 0.
    for (int ring = 0; ring <= std::clamp(radius, 0, largestRing); ++ring) {
        if (const std::optional<VqVector3d> nearest = nearestOnRing(*state, x, y, ring)) {
            result = *nearest;
            return pointFound;
        }
    }
    return pointNotFound;
}

VqCode PointBelongerDectecter::detectThePointBlonger(const VqVector3d& position, VqEngineState* state,
                                                     PointBelonger& result) {
    if (!state)
        return pointNotFound;
    return detectThePointBelongerInScans(position, state->getPointCloudProject()->getAllScans(), result);
}

VqCode PointBelongerDectecter::detectThePointBelongerInScans(const VqVector3d& position,
                                                             const std::vector<VoxelTreeRunTime*>& scans,
                                                             PointBelonger& result) {
    // Carried across all scans and blocks, so that a later block replaces the result only with a
    // strictly nearer point.
    double squaredDistance = std::numeric_limits<double>::max();
    for (int scanIndex = 0; scanIndex < std::ssize(scans); ++scanIndex) {
        VoxelTreeRunTime* scan = scans[scanIndex];
        // A null scan is skipped but still counted, which keeps m_scanIndex a position in the
        // given list.
        if (!scan || !nearlyContains(scan->getTransformedBounds(), position))
            continue;
        for (VoxelContainer* block : scan->getVoxelContainerList()) {
            if (!nearlyContains(block->getVantrelTransformedSVOBound(), position))
                continue;
            if (const std::optional<int> index = findNearerPoint(*block, position, squaredDistance))
                result = {scanIndex, scan, block, *index};
        }
    }
    // The limit applies only here: a nearest point 3 cm away gives 0.0009 and is found, one 4 cm
    // away gives 0.0016 and is not, though the result then names it.
    return squaredDistance < squaredMatchDistance ? pointFound : pointNotFound;
}

} // namespace Calvenor::Vistrane::Engine
