/*
 * Finds the visible point closest to a given position, or to the camera's line of sight, among the
 * points available to one view. Both public overloads hand a measure of distance to the same
 * search, which rejects whole blocks by their boxes before it measures points. Each remaining
 * block is split into pieces that run in parallel, and the best candidates are merged first within
 * the block and then across blocks. The position is written only when a point is found.
 */
#include <vistrane/platform/threads/parallel.h>
#include <vistrane/project/placed_block.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/scene/frustum.h>
#include <vistrane/scene/view.h>

#include <compare>
#include <limits>

namespace Calvenor::Vistrane::Engine {
namespace {

/// False when the box lies wholly behind one of the planes that bound the volume.
bool isBoxInsidePlanes(const alFrustum& frustum, const VqBox& box) {
    // The test errs towards keeping a box: one that lies outside near an edge of the volume, but
    // not wholly behind a single plane, still passes. Its points are then tested one by one.
    const auto corners = getCorners(box);
    for (int plane = 0; plane < frustum.getPlaneCount(); ++plane) {
        const auto isBehind = [&](const VqVector3d& corner) { return frustum.signedDistance(plane, corner) < 0; };
        if (std::ranges::all_of(corners, isBehind))
            return false;
    }
    return true;
}

/// Smaller for a point near the line, and above all for one near its start.
double scoreNearRay(const VqVector3d& start, const VqVector3d& direction, const VqVector3d& point) {
    // A point 3 along and 4 across scores 100 * 9 + 16 = 916, while one 1 along and 10 across
    // scores 100 + 100 = 200 and wins. The score serves for comparison only and is not a distance.
    constexpr double weightAlongRay = 100;
    const VqVector3d along = direction * ((point - start).dot(direction) / direction.lengthSquared());
    return weightAlongRay * along.lengthSquared() + (start + along - point).lengthSquared();
}

struct PointDistanceCalculator {
    double operator()(const VqVector3d& position) const { return (position - point).lengthSquared(); }

    VqVector3d point;
};

struct RayDistanceCalculator {
    double operator()(const VqVector3d& position) const { return scoreNearRay(eye, direction, position); }

    VqVector3d eye;
    VqVector3d direction;
};

/// Of two at the same distance, the one with the lower index is the lesser.
struct Candidate {
    bool exists() const { return distance < none; }
    // Compares the members in the order of their declaration, so distance must stay ahead of
    // index.
    auto operator<=>(const Candidate&) const = default;

    static constexpr double none = std::numeric_limits<double>::infinity();
    double distance = none;
    std::size_t index = 0;
};

/// Finds the closest candidate in one piece of a block's points.
template <class Point, class Calculator>
struct CalcPointDistancesFunctor {
    // The distance is compared first, so the frustum and filter tests run only for points that
    // would become the best. Indices count from the start of the block, not of the piece, which
    // lets results of different pieces be compared.
    Candidate operator()(std::size_t begin, std::size_t end) const {
        Candidate best;
        for (std::size_t index = begin; index < end; ++index) {
            const VqVector3d position = block.position(points[index]);
            const double distance = distanceOf(position);
            if (distance < best.distance && frustum.pointInFrustum(position) && block.passesScanFilters(points[index]))
                best = {distance, index};
        }
        return best;
    }

    // References to the caller's objects: the functor must not outlive the call that made it.
    const PlacedBlock& block;
    std::span<const Point> points;
    const alFrustum& frustum;
    const Calculator& distanceOf;
};

template <class Point, class Calculator>
Candidate closestInBlock(const PlacedBlock& block, std::span<const Point> points, const alFrustum& frustum,
                         const Calculator& distanceOf) {
    const CalcPointDistancesFunctor<Point, Calculator> closestInPiece{block, points, frustum, distanceOf};
    Candidate closest;
    std::mutex closestMutex;
    // Pieces may finish in any order. Taking the minimum by distance and then index gives the same
    // answer regardless, and the lock is held once per piece, not once per point.
    parallelFor(points.size(), pointsPerTask, [&](std::size_t begin, std::size_t end) {
        const Candidate best = closestInPiece(begin, end);
        const std::scoped_lock lock(closestMutex);
        closest = std::min(closest, best);
    });
    return closest;
}

// The frustum is tested against the transformed box, the scan's filters against the untransformed
// one. A block that is only partly inside the filters stays in, and passesScanFilters decides for
// its points.
bool mayHoldCandidates(const VoxelContainer& block, const alFrustum& frustum) {
    return isBoxInsidePlanes(frustum, block.getVantrelTransformedSVOBound()) &&
           block.getTree()->testVoxelOnFilters(block.getSVOBound()) != FilterResult::Outside;
}

/// `calculatorFor` makes the measure of distance from the view's camera.
template <class CalculatorFactory>
bool search(const PointCloudProject& project, const alView& view, const std::vector<ScanContainerID>& visible,
            VqVector3d* out, CalculatorFactory calculatorFor) {
    // The index selects this view's record in each entry, since the number of available points
    // differs from view to view.
    const int viewIndex = project.getViewIndex(view);
    if (viewIndex < 0 || !view.hasCameraParameters())
        return false;
    CameraViewParams camera;
    view.getCameraParameters(camera);
    alFrustum frustum;
    frustum.setFrustum(camera.projection, camera.modelView);
    const auto distanceOf = calculatorFor(camera);

    Candidate closest;
    for (const ScanContainerID& entry : visible) {
        const VoxelContainer* container = project.findContainer(entry);
        const std::uint32_t available = entry.recordOrEmpty(viewIndex).m_availablePoints;
        if (!container || available == 0 || !mayHoldCandidates(*container, frustum))
            continue;

        const PlacedBlock block(*container);
        // Only the first available points of the block take part, not all that it stores.
        block.visitFirst(available, [&](auto points) {
            const Candidate candidate = closestInBlock(block, points, frustum, distanceOf);
            // Also catches a block without any match: its infinite distance is never below the
            // closest, so its meaningless index is not used. On a tie the earlier block in the
            // list stays.
            if (candidate.distance >= closest.distance)
                return;
            closest = candidate;
            if (out)
                *out = block.position(points[candidate.index]);
        });
        // Without an output only existence matters, so the first block with a match ends the
        // search.
        if (closest.exists() && !out)
            break;
    }
    return closest.exists();
}

} // namespace

// The line starts at the eye, the origin of the camera's frame, and runs along that frame's
// negative z axis; the inverse model view brings both into the global frame. The unnamed box takes
// no part.
bool PointCloudProject::findClosestPoint(const alView& view, const std::vector<ScanContainerID>& visible,
                                         const VqBox2D&, VqVector3d* out) const {
    return search(*this, view, visible, out, [](const CameraViewParams& camera) {
        const VqTransform eyeToGlobal = camera.modelView.getInverse();
        return RayDistanceCalculator{eyeToGlobal.getTranslation(), eyeToGlobal.rotateOnly({0, 0, -1})};
    });
}

bool PointCloudProject::findClosestPoint(const alView& view, const std::vector<ScanContainerID>& visible,
                                         const VqBox2D&, const VqVector3d& point, VqVector3d* out) const {
    return search(*this, view, visible, out, [&](const CameraViewParams&) { return PointDistanceCalculator{point}; });
}

} // namespace Calvenor::Vistrane::Engine
