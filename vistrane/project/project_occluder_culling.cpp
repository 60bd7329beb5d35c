// Culling by occluders: they are drawn for each view, and the picture names the blocks that can be seen.

#include <vistrane/platform/math/math.h>
#include <vistrane/platform/services/timer.h>
#include <vistrane/project/level_of_detail.h>
#include <vistrane/project/occluder.h>
#include <vistrane/project/occluder_target.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/scene/frustum.h>
#include <vistrane/voxel/screen_levels.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ranges>
#include <span>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

using Entries = std::vector<ScanContainerID>;

/// The feedback image is this many times narrower and lower than its view.
constexpr int feedbackReduction = 3;
// Neighbour lists are sorted by distance, so these are the nearest ones.
constexpr int neighboursPerBlock = 5;

/// What the occlusion program writes. Both numbers count from 1, so that a cleared pixel names nothing.
struct FeedbackPixel {
    /// The largest value of a channel, not the number of its values.
    static constexpr double blockNumberBase = 65535;

    int scanIndex() const { return scanNumber - 1; }
    // High 1 and low 10 give 65535 + 10 - 1 = 65544. The largest channel values lead past the
    // range of int, so the sum is formed in double and saturated.
    int blockIndex() const { return VqMath::saturate<int>(blockNumberHigh * blockNumberBase + blockNumberLow - 1); }

    int level(float sizeThreshold) const { return halvingsDownTo(projectedSize, sizeThreshold, LodRecord::maxLevel); }

    // The order of these four members is the layout of a pixel in the image, since listRow copies
    // the bytes straight into them.
    std::uint16_t scanNumber;
    std::uint16_t blockNumberLow;
    std::uint16_t blockNumberHigh;
    std::uint16_t projectedSize;
};
// listRow also steps along the row by this size, so padding or a further member would shift every
// pixel after the first.
static_assert(sizeof(FeedbackPixel) == 8);

/// Enters into the list the blocks that one view sees, each at most once.
struct ViewListing {
    // The view picks one of an entry's viewCount records, so it has to lie in this range before
    // anything is added.
    bool isValid() const { return view >= 0 && view < viewCount; }

    /// False, with nothing changed, when the block's list position does not lead to its own record for this view.
    bool add(VoxelContainer& block, int scanIndex, int level) const {
        // A clipped block or one already listed for this view is no sign of damage. The first
        // pixel that names a block therefore sets its level, and later ones change nothing.
        if (block.isClipFlag(ClipFlag::Clipped) || block.hasView(view))
            return true;
        // A negative position means that the block is not listed yet. Its entry gets a record for
        // each view at once, so later views fill in their own record instead of adding another
        // entry.
        if (block.getListPosition() < 0) {
            block.setListPosition(static_cast<int>(visible.size()));
            visible.push_back(
                {scanIndex, block.getIndex(), std::vector<LodRecord>(viewCount), filterResultFor(block.getClipFlag())});
        }
        LodRecord* record = recordOf(block, scanIndex);
        if (!record)
            return false;
        // Marked only now that the record is known to exist, because the mark makes later calls
        // return early.
        block.setView(view);
        block.setLastUse(now);
        setLevel(*record, block, level);
        return true;
    }

    // Expects a position that is not negative, which `add` has made sure of. Comparing both
    // indices catches a position left over from another list. The pointer holds only until the
    // list next grows.
    LodRecord* recordOf(const VoxelContainer& block, int scanIndex) const {
        if (block.getListPosition() >= std::ssize(visible))
            return nullptr;
        ScanContainerID& entry = visible[block.getListPosition()];
        const bool isOwn = entry.m_scanIndex == scanIndex && entry.m_containerIndex == block.getIndex();
        return isOwn ? entry.findRecord(view) : nullptr;
    }

    Entries& visible;
    int view;
    int viewCount;
    double now;
};

/// False at the first pixel that is damaged.
bool listRow(const PointCloudProject& project, const std::byte* row, int width, float sizeThreshold,
             const ViewListing& listing) {
    for (int column = 0; column < width; ++column) {
        FeedbackPixel pixel{};
        // Copied out because a row of raw bytes promises no alignment for the 16-bit members.
        std::memcpy(&pixel, row + column * sizeof pixel, sizeof pixel);
        if (pixel.scanNumber == 0)
            continue;
        VoxelContainer* block = project.findContainer(pixel.scanIndex(), pixel.blockIndex());
        if (!block || !listing.add(*block, pixel.scanIndex(), pixel.level(sizeThreshold)))
            return false;
    }
    return true;
}

/// Takes back the entries from `first` on, so that another view can list their blocks afresh.
void dropEntries(const PointCloudProject& project, Entries& visible, std::size_t first, int view) {
    for (const ScanContainerID& entry : std::span(visible).subspan(first)) {
        VoxelContainer& block = *project.findContainer(entry);
        // Both resets are needed. With its old position the block would point past the shortened
        // list and `add` would refuse it; with its view mark `add` would pass over it.
        block.setListPosition(-1);
        block.clearView(view);
    }
    visible.resize(first);
}

// The planes come from projection and model view combined, so the result lies in the space that
// the model view matrix starts from, not in camera space.
VqVector4f nearPlaneOf(const CameraViewParams& camera) {
    alFrustum frustum;
    frustum.setFrustum(camera.projection * camera.modelView);
    VqVector4d plane;
    frustum.getPlaneAt(alFrustum::NearPlane).getCoefficients(plane.x, plane.y, plane.z, plane.w);
    return VqVector4f(plane);
}

// The index is the scan's place in the project, not in the list of shown scans. It goes to the
// shader and comes back in the pixels, so with scans 0 and 2 shown the second must still say 2.
struct ListedScan {
    int index;
    const VoxelTreeRunTime* scan;
};

/// The target's picture for one view, released again however the listing ends.
class AcquiredPicture {
public:
    AcquiredPicture(IOccluderTarget& target, int width, int height)
        : m_target(target), m_acquired(target.AcquireTarget(width, height)) {}
    ~AcquiredPicture() {
        if (m_acquired)
            m_target.ReleaseTarget();
    }
    // A copy would release the same target a second time.
    AcquiredPicture(const AcquiredPicture&) = delete;
    AcquiredPicture& operator=(const AcquiredPicture&) = delete;

    explicit operator bool() const { return m_acquired; }

private:
    IOccluderTarget& m_target;
    bool m_acquired;
};

/// The pixels of the picture, readable for as long as this lives; null when they cannot be read.
class MappedPicture {
public:
    explicit MappedPicture(IOccluderTarget& target) : m_target(target) {
        // Assigned in the body, after the defaults of all members are set. In the initialiser
        // list, Map would write the pitches and sizes first and their defaults of 0 would then
        // overwrite them.
        pixels = target.Map(rowPitch, depthPitch, width, height);
    }
    ~MappedPicture() { m_target.UnMap(); }
    MappedPicture(const MappedPicture&) = delete;
    MappedPicture& operator=(const MappedPicture&) = delete;

    const void* pixels = nullptr;
    int rowPitch = 0;
    int depthPitch = 0;
    int width = 0;
    int height = 0;

private:
    IOccluderTarget& m_target;
};

/// Whether anything was drawn.
bool drawOccluders(IOccluderTarget& target, const CameraViewParams& camera, std::span<const ListedScan> scans) {
    const VqVector4f nearPlane = nearPlaneOf(camera);
    target.ModelViewMatrix(camera.modelView);
    target.ProjMatrix(camera.projection);
    target.Begin();
    bool drawn = false;
    for (const auto& [index, scan] : scans) {
        const VoxelOccluderData* data = scan->getOccluderData();
        // A scan without occluder data, or whose parameters the target refuses, is left out while
        // the others are still drawn.
        if (!data || !target.SetShaderParams(index, static_cast<float>(camera.pixelSize), camera.pointSize,
                                             static_cast<float>(camera.halfCenterDistToNearPlane), nearPlane.data()))
            continue;
        target.DrawTriangles(reinterpret_cast<const float*>(data->getWorldCoords()),
                             reinterpret_cast<const float*>(data->getVoxelInfos()),
                             reinterpret_cast<const float*>(data->getTexCoords()), data->getNumVertices());
        drawn = true;
    }
    target.End();
    return drawn;
}

/// Lists what the occluders show to one view. False when the view cannot be drawn.
bool listDrawnBlocks(PointCloudProject& project, const alView& view, int viewIndex, std::span<const ListedScan> scans,
                     Entries& visible) {
    if (!view.hasCameraParameters())
        return false;
    CameraViewParams camera;
    view.getCameraParameters(camera);
    IOccluderTarget& target = *project.getOccluderTarget();
    // Whole-number division: a view of 1000 by 600 pixels gets a picture of 333 by 200. This
    // object outlives the mapping below, so the pixels are unmapped before the target is released.
    const AcquiredPicture picture(target, camera.viewportWidth / feedbackReduction,
                                  camera.viewportHeight / feedbackReduction);
    if (!picture)
        return false;

    if (drawOccluders(target, camera, scans)) {
        const MappedPicture image(target);
        project.processFeedbackImage(image.pixels, image.width, image.height, image.rowPitch, camera.pointSize,
                                     viewIndex, visible);
    }
    // Also true when there was nothing to draw, so that scans without occluders still get their
    // blocks measured by listPlainBlocks.
    return true;
}

/// Measures, for all views, the blocks that no occluder stands for. That replaces what a picture said of them.
void listPlainBlocks(PointCloudProject& project, const ListedScan& listed, Entries& visible) {
    // A scan without occluder data has all its blocks measured. With data and a start index of 40,
    // blocks 0 to 39 are left to the picture.
    const int first = listed.scan->getOccluderData() ? listed.scan->getNonOccluderStartIndex() : 0;
    if (first < 0)
        return;
    for (VoxelContainer* block : listed.scan->getVoxelContainerList() | std::views::drop(first)) {
        const int earlier = block->getListPosition();
        project.calcLodForVoxelContainer(listed.index, block->getIndex(), visible);
        // The measurement may append a new entry for a block that the picture had already listed.
        const bool listedTwice = earlier >= 0 && block->getListPosition() != earlier;
        if (listedTwice) {
            // The new entry takes the old one's place: with the old at 3 and the new at 10, entry
            // 10 moves to 3 and the list shrinks by one. No other block's position changes.
            visible[earlier] = std::move(visible.back());
            visible.pop_back();
            block->setListPosition(earlier);
        }
    }
}

// Must follow the sort, which moves entries while their blocks still hold the old positions.
void refreshPositionsAndCounts(const PointCloudProject& project, Entries& visible) {
    for (int position = 0; position < std::ssize(visible); ++position) {
        VoxelContainer* block = project.findContainer(visible[position]);
        if (!block)
            continue;
        block->setListPosition(position);
        for (LodRecord& record : visible[position].m_lodRecords)
            record.m_availablePoints = availablePoints(*block, record.m_lod);
    }
}

} // namespace

// Returns false, with nothing changed, only when there is no occluder target. A true result does
// not promise that any view was drawn.
bool PointCloudProject::cullUsingOccluderData(const std::vector<PointCloudInformation>& scans, Entries& visible) {
    if (!m_occluderTarget)
        return false;
    // `add` skips a block that already carries the view's mark, so marks from the previous culling
    // have to go before any picture is read.
    for (VoxelTreeRunTime* scan : m_scans) {
        if (scan->isVisible())
            scan->clearAllViewIds();
    }
    std::vector<ListedScan> shown;
    for (const PointCloudInformation& listed : scans) {
        if (const VoxelTreeRunTime* scan = findScan(listed.m_scanIndex); scan && scan->isVisible())
            shown.push_back({listed.m_scanIndex, scan});
    }

    bool anyViewDrawn = false;
    for (int view = 0; view < std::ssize(m_views); ++view)
        anyViewDrawn |= listDrawnBlocks(*this, *m_views[view], view, shown, visible);
    if (anyViewDrawn) {
        for (const ListedScan& listed : shown)
            listPlainBlocks(*this, listed, visible);
    }

    // The sort is not stable, so the order of blocks within one scan is not kept.
    if (m_sortVisibleNodes)
        std::ranges::sort(visible, {}, &ScanContainerID::m_scanIndex);
    refreshPositionsAndCounts(*this, visible);
    applyLoadLimit(visible);
    return true;
}

void PointCloudProject::processFeedbackImage(const void* image, int width, int height, int rowPitch,
                                             float sizeThreshold, int viewIndex, Entries& visible) {
    const ViewListing listing{visible, viewIndex, static_cast<int>(m_views.size()), getTimeSinceEpochinMilliSec()};
    if (!image || !listing.isValid())
        return;

    // Marks where this picture's additions start, so that exactly these can be dropped if the
    // picture proves damaged.
    const std::size_t sizeBefore = visible.size();
    bool intact = true;
    // The wide row type keeps the product with the pitch from overflowing int. Since &= does not
    // stop early, rows after a damaged one are still read.
    for (std::ptrdiff_t row = 0; row < height; ++row)
        intact &= listRow(*this, static_cast<const std::byte*>(image) + row * rowPitch, width, sizeThreshold, listing);

    // Taken beforehand, so that a neighbour does not bring in neighbours of its own.
    std::vector<std::pair<VoxelContainer*, int>> seen;
    seen.reserve(visible.size());
    for (const ScanContainerID& entry : visible)
        seen.emplace_back(findContainer(entry), entry.recordOrEmpty(viewIndex).m_lod);
    for (const auto& [block, level] : seen)
        updateNeighbours(listing.now, listing.viewCount, viewIndex, block, level, visible);

    // Comes after the neighbours, so their entries are dropped too. Entries that were there before
    // this picture stay.
    if (!intact)
        dropEntries(*this, visible, sizeBefore, viewIndex);
}

// Neighbours take the level of the block that brought them in, but one already listed for this
// view keeps its own. A neighbour that cannot be listed is passed over, and the result is true in
// every case.
bool PointCloudProject::updateNeighbours(double timeStamp, int viewCount, int viewIndex, VoxelContainer* container,
                                         int level, Entries& visible) {
    const ViewListing listing{visible, viewIndex, viewCount, timeStamp};
    if (!container || !listing.isValid())
        return true;
    for (const NeighbourInformation& neighbour : container->getNeighbours() | std::views::take(neighboursPerBlock)) {
        if (VoxelContainer* block = findContainer(neighbour.scanIndex, neighbour.containerIndex))
            listing.add(*block, neighbour.scanIndex, level);
    }
    return true;
}

} // namespace Calvenor::Vistrane::Engine
