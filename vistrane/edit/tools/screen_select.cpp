/*
 * Turns triangles drawn on the screen into volumes in space, for the rectangle and lasso tools.
 * Each corner is carried back through the camera to the near and far planes, and the two resulting
 * triangles are swept into one volume. `assignVolumes` then installs a filter made by the tool's
 * own `makeFilter` and derives the original bounds, so the current bounds must be final before it
 * runs. Until a filter is installed, a tool contains no point and meets no other tool.
 */
#include <vistrane/edit/tools/screen_select.h>

#include <vistrane/edit/tools/overlap.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/system_conversion.h>
#include <vistrane/filter/screen_region_filters.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/scene/camera.h>
#include <vistrane/scene/face.h>
#include <vistrane/scene/limit_box.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr std::size_t rectangleVolumeCount = 2;

/// `depth` is -1 on the near plane and 1 on the far one.
VqVector3d unproject(const alCamera& camera, const VqVector3d& pixel, double depth) {
    constexpr double leastW = 1e-8;
    const double width = camera.getCameraWidth();
    const double height = camera.getCameraHeight();
    // Pixel rows count down from the top while the camera's y runs up, hence the flip. At 800 by
    // 600, pixel (400, 150) gives x = 0 and y = 2 * 450 / 600 - 1 = 0.5.
    const VqVector4d point = camera.getInvModelViewProjectionWithGlobalTransform() *
                             VqVector4d(2 * pixel.x / width - 1, 2 * (height - pixel.y) / height - 1, depth, 1);
    // Dividing by a w this close to zero would give huge or infinite coordinates.
    return std::abs(point.w) < leastW ? VqVector3d() : point.xyz() / point.w;
}

void growToHold(VqBox& bounds, const alTriangleSelectionVolume& volume) {
    for (const auto* corners : {&volume.nearCorners, &volume.farCorners})
        for (const VqVector3d& corner : *corners)
            bounds.updateBounds(corner);
}

} // namespace

std::span<const alTriangleSelectionVolume> ScreenSelect::getVolumes() const {
    if (!hasVolume())
        return {};
    // The span views what the filter holds, so do not use it after another volume is set.
    return current<ScreenRegionFilter>()->volumes();
}

std::vector<alTriangleSelectionVolume> ScreenSelect::getTriangleSelectionVolume() const {
    const auto volumes = getVolumes();
    return {volumes.begin(), volumes.end()};
}

// The camera is used without a null test, so callers check it first. Besides returning the volume,
// this widens the tool's bounds to hold it.
alTriangleSelectionVolume ScreenSelect::extractVolume(VqEngineState* state, alRenderTriangle* triangle) {
    const alCamera& camera = *state->getActiveCamera();
    alTriangleSelectionVolume::Triangle onNearPlane;
    alTriangleSelectionVolume::Triangle onFarPlane;
    for (int i = 0; i < 3; ++i) {
        const VqVector3d& pixel = triangle->getVertexAt(i)->position;
        onNearPlane[i] = unproject(camera, pixel, -1);
        onFarPlane[i] = unproject(camera, pixel, 1);
    }
    const auto volume =
        alTriangleSelectionVolume::sweep(onNearPlane, onFarPlane, state->getActiveLimitBox()->getBoundingBox());
    growToHold(m_bounds, volume);
    return volume;
}

void ScreenSelect::assignVolumes(std::span<const alTriangleSelectionVolume> volumes) {
    setVolume(makeFilter(volumes));
    rebuildOriginalBounds();
}

FilterResult ScreenSelect::checkVolume(const VqBox& box) const {
    return hasVolume() ? FilterSelect::checkVolume(box) : FilterResult::Outside;
}

bool ScreenSelect::volumeContains(const VqVector3d& point) const {
    return hasVolume() && FilterSelect::volumeContains(point);
}

bool ScreenSelect::intersects(const alPointSelect* other) const {
    if (const auto* screen = dynamic_cast<const ScreenSelect*>(other)) {
        return std::ranges::any_of(getVolumes(), [&](const alTriangleSelectionVolume& own) {
            return std::ranges::any_of(screen->getVolumes(),
                                       [&](const auto& volume) { return own.intersects(volume); });
        });
    }
    if (const auto* slab = dynamic_cast<const alPlaneSelect*>(other)) {
        return std::ranges::any_of(getVolumes(), [&](const alTriangleSelectionVolume& own) {
            // A slab without a plane counts as meeting each volume, but a tool with no volumes
            // still meets nothing.
            return !slab->hasVolume() || own.intersectWith(slab->getPlane(), slab->getDistance());
        });
    }
    // Handed over only to a kind that decides for itself: two tools that each passed the question
    // to the other would recurse without end.
    return decidesIntersectionItself(other) && other->intersects(this);
}

// The scan goes unused, so the tree list plays no part in the answer. A box that the volume only
// cuts gives false.
bool ScreenSelect::isBoundDefinitelyInside(const VqBox& box, const VoxelTreeRunTime*) const {
    return std::ranges::all_of(getCorners(box),
                               [&](const VqVector3d& corner) {
                                   return pointInLimitBox(VqVector3f(corner)) && isPassedClipFilter(corner);
                               }) &&
           checkVolume(box) == FilterResult::Inside;
}

bool ScreenSelect::updateSelectionVolumesByOffset(const VqTransform& offset) {
    if (!FilterSelect::updateSelectionVolumesByOffset(offset))
        return false;
    // `placeBounds` reads the stored placement, not `offset`, so the placement must be up to date
    // by now.
    placeBounds();
    return true;
}

bool ScreenSelect::updateVolumes(VqEngineState* state) {
    const auto conversion = conversionFor(state);
    if (!hasVolume() || !conversion)
        return false;

    // Work is done on copies until the last step that can fail has passed, so a failure leaves the
    // tool unchanged. The bounds start afresh, since growing the old ones would keep corners from
    // the old system.
    std::vector<alTriangleSelectionVolume> volumes = getTriangleSelectionVolume();
    VqBox bounds;
    for (alTriangleSelectionVolume& volume : volumes) {
        if (!conversion->convert(volume.nearCorners) || !conversion->convert(volume.farCorners))
            return false;
        volume.rebuildPlanes();
        growToHold(bounds, volume);
    }
    if (!convertCommonParts(*conversion))
        return false;
    m_bounds = bounds;
    assignVolumes(volumes);
    return true;
}

alRectanglePointSelect::alRectanglePointSelect(VqEngineState* state, int selectionType)
    : ScreenSelect(state, selectionType) {}

void alRectanglePointSelect::setFromTriangleList(VqEngineState* state, alRenderTriangle* triangles, int) {
    if (!state || !state->getActiveCamera() || !triangles)
        return;
    // Two triangles are read, so the caller must supply at least that many.
    const std::span halves(triangles, rectangleVolumeCount);
    assignVolumes(std::array{extractVolume(state, &halves.front()), extractVolume(state, &halves.back())});
}

void alRectanglePointSelect::setRectangleVolumes(const std::vector<alTriangleSelectionVolume>& volumes) {
    // This tool's `makeFilter` passes on no count, so a list of another length must not reach it.
    if (volumes.size() == rectangleVolumeCount)
        assignVolumes(volumes);
}

FilterSelect::Volume alRectanglePointSelect::makeFilter(std::span<const alTriangleSelectionVolume> volumes) const {
    return makeShared<RectangleSelectFilter>(volumes.data(), GeoVolumeType::Add);
}

alRectanglePointSelect* alRectanglePointSelect::copy() const {
    return new alRectanglePointSelect(*this);
}

std::wstring alRectanglePointSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::Rectangle);
}

alLassoPointSelect::alLassoPointSelect(VqEngineState* state, int selectionType) : ScreenSelect(state, selectionType) {}

void alLassoPointSelect::setFromTriangleList(VqEngineState* state, const std::vector<alRenderTriangle*>& triangles) {
    if (!state || !state->getActiveCamera())
        return;
    std::vector<alTriangleSelectionVolume> volumes;
    for (alRenderTriangle* triangle : triangles)
        if (triangle)
            volumes.push_back(extractVolume(state, triangle));
    // An empty list, or one of null pointers only, still replaces the old filter, with one that
    // has no volumes.
    assignVolumes(volumes);
}

FilterSelect::Volume alLassoPointSelect::makeFilter(std::span<const alTriangleSelectionVolume> volumes) const {
    return makeShared<FenceSelectFilter>(volumes.data(), static_cast<int>(volumes.size()), GeoVolumeType::Add);
}

bool alLassoPointSelect::intersects(const VqBox& box) const {
    // With no volumes the result is false.
    return std::ranges::any_of(getVolumes(), [&](const auto& volume) { return volume.intersects(box); });
}

alLassoPointSelect* alLassoPointSelect::copy() const {
    return new alLassoPointSelect(*this);
}

std::wstring alLassoPointSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::Lasso);
}

} // namespace Calvenor::Vistrane::Engine
