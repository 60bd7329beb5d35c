#pragma once

#include <vistrane/edit/selection_manager.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {

/// The last word on which points of a block are deleted, before that is written into a scan file.
///
/// The layer values that mark points as deleted are only as fresh as the last pass that reached them, so they are held
/// against the deletion region as it is now:
///
/// - A mark that the region does not bear out is void, if it may be left over from a deletion that was taken back.
/// - A point of the region that could not have been marked, because editing passes over it, is deleted all the same.
/// - Any other point without a mark is spared: the user has never seen it go.
class DeletionReview {
public:
    /// The block has a scan. Both arguments must outlive this.
    DeletionReview(const VqEngineState& state, const VoxelContainer& block);

    /// From how much of the block is marked to how much of it is deleted. `Intersects` leaves it to the points.
    FilterResult reviewBlock(FilterResult marked) const;
    /// The same in place, for each loaded point. The caller holds the buffer mutex.
    void reviewPoints(std::vector<bool>& deleted) const;

private:
    const VoxelContainer& m_block;
    const OperationTree& m_deletion;
    const EngineSpatialFilter& m_clipStack;
    VqBox m_box;
    FilterResult m_held; ///< How much of the block the deletion region holds.
    bool m_marksMayBeStale;
    bool m_lightWeight;
};

} // namespace Calvenor::Vistrane::Engine
