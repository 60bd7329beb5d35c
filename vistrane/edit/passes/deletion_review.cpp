/*
 * Decides which points of a block count as deleted by holding their marks against the present
 * deletion tree and the clip stack. The constructor gathers the answers that hold for the whole
 * block. The block review settles what it can from them, and the point review rewrites the marks
 * in place for a block left at `Intersects`.
 */
#include <vistrane/edit/passes/deletion_review.h>

#include <vistrane/edit/passes/block_region.h>
#include <vistrane/edit/passes/block_work.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>

namespace Calvenor::Vistrane::Engine {
namespace {

const PointDeletionManager& deletionOf(const VqEngineState& state) {
    return *state.getPointSelectionManager()->getPointDeleteRegionManager();
}

} // namespace

// Members are initialised in the order of their declaration, so `m_box` must stay declared before
// `m_held`, which is computed from it.
DeletionReview::DeletionReview(const VqEngineState& state, const VoxelContainer& block)
    : m_block(block), m_deletion(*deletionOf(state).getImpOperationTree()),
      m_clipStack(*state.getPointSelectionManager()->getPointClipManager()->getImpFilter()),
      m_box(testedBox(block, block.getTree()->getTransformedBounds())),
      m_held(m_deletion.checkVoxelContainer(m_box, &block)),
      m_marksMayBeStale(deletionOf(state).mayHaveShrunk() || block.getTree()->hasLoadedLayerCache()),
      m_lightWeight(state.getPointCloudProject()->getLightWeight()) {}

FilterResult DeletionReview::reviewBlock(FilterResult marked) const {
    if (m_held == FilterResult::Outside)
        return m_marksMayBeStale ? FilterResult::Outside : marked;
    if (marked == FilterResult::Inside)
        return m_marksMayBeStale ? m_held : marked;
    // The marks are partial or absent here, and the region reaches into the block. If the stack
    // hides some of it, unmarked points may still have to go, so the points decide.
    const bool hidesSome = m_clipStack.checkVoxelContainer(m_box, &m_block) != FilterResult::Inside;
    return hidesSome ? FilterResult::Intersects : marked;
}

void DeletionReview::reviewPoints(std::vector<bool>& deleted) const {
    const BlockRegion region(m_deletion, m_block, m_box);
    const PointLocator locate(m_block);
    const bool pointsHaveOwnLayers = !m_block.inheritedRegion();
    const auto isHeld = [&](const auto& point) {
        return m_held == FilterResult::Intersects ? region.contains(locate(point)) : m_held == FilterResult::Inside;
    };
    // The stack is asked, not the clipped bit: a tool leaves out what the stack hid when it was made, but knows nothing
    // of the other ways to hide a point.
    const auto isPassedOver = [&](const auto& point) {
        return (pointsHaveOwnLayers && (m_lightWeight || point.isFiltered())) ||
               m_clipStack.checkPoint(locate(point), &m_block, false) == FilterResult::Outside;
    };
    m_block.visitPoints([&](auto points) {
        for (std::size_t index = 0; index < points.size(); ++index) {
            const auto& point = points[index];
            // A marked point is tested only if marks may be stale, while an unmarked one must be
            // both passed over and held. `std::vector<bool>` packs its entries as bits, so this
            // loop must stay on one thread.
            deleted[index] =
                deleted[index] ? !m_marksMayBeStale || isHeld(point) : isPassedOver(point) && isHeld(point);
        }
    });
}

} // namespace Calvenor::Vistrane::Engine
