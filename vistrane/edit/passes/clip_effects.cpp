#include <vistrane/edit/clip_manager.h>
#include <vistrane/edit/passes/block_work.h>
#include <vistrane/filter/multi_spatial_filter.h>
#include <vistrane/project/point_cloud_project.h>

// Clipped bits are set only in partly clipped blocks, and blocks are clipped only in partly clipped scans: whatever
// gives a scan or block a uniform flag clears the level below.

namespace Calvenor::Vistrane::Engine {
namespace {

ClipFlag uniformFlag(bool clipped) {
    return clipped ? ClipFlag::Clipped : ClipFlag::NotClipped;
}

/// Which of a block's points a pass visits, and whether it has to take the buffer mutex.
struct PointRange {
    bool lock = true;
    std::size_t first = 0;
};

void resetClipFlag(VoxelContainer& block, bool clipped, PointRange range = {}) {
    const bool hasClippedBits = block.isInternalClipFlag(ClipFlag::PartlyClipped);
    block.setInternalClipFlag(uniformFlag(clipped));
    if (hasClippedBits) {
        const auto lock = lockBuffer(block, range.lock);
        forEachPoint(block, range.first, [](auto& point, std::size_t) { point.setClipped(false); });
    }
}

void resetClipFlag(VoxelTreeRunTime& scan, bool clipped) {
    scan.setInternalClipFlag(uniformFlag(clipped));
    // Loading gives a block its own flag even under a uniform scan, so the scan's last flag does not tell.
    const auto isUnclipped = [](const VoxelContainer* block) {
        return block->isInternalClipFlag(ClipFlag::NotClipped);
    };
    if (!std::ranges::all_of(scan.getVoxelContainerList(), isUnclipped))
        forEachBlock(scan, [](VoxelContainer& block) { resetClipFlag(block, false); });
}

/// `verdict` is the answer of the stack for the whole block.
void applyClipNodeListEffectToPoint(const EngineSpatialFilter& stack, VoxelContainer& block, FilterResult verdict,
                                    PointRange range = {}) {
    if (verdict != FilterResult::Intersects) {
        resetClipFlag(block, verdict == FilterResult::Outside, range);
        return;
    }
    block.setInternalClipFlag(ClipFlag::PartlyClipped);
    const PointLocator locate(block);
    const auto lock = lockBuffer(block, range.lock);
    forEachPoint(block, range.first, [&](auto& point, std::size_t) {
        point.setClipped(stack.checkPoint(locate(point), &block, false) == FilterResult::Outside);
    });
}

/// Whether a further clip has to go below this scan or block, after dealing with it if not. It adds to what is
/// clipped already and never brings a point back.
template <class Item>
bool needsFinerClip(Item& item, FilterResult kept) {
    if (kept == FilterResult::Outside)
        resetClipFlag(item, true);
    else if (kept == FilterResult::Intersects)
        item.setInternalClipFlag(ClipFlag::PartlyClipped);
    return kept == FilterResult::Intersects;
}

/// Clips more: `keeps(scan)` and `keeps(block)` judge as a filter does, and `clips(block)` gives the point test.
template <class Clip>
void clipFurther(PointCloudProject& project, const Clip& clip) {
    for (VoxelTreeRunTime* scan : project.getAllScans()) {
        if (scan->isInternalClipFlag(ClipFlag::Clipped) || !needsFinerClip(*scan, clip.keeps(*scan)))
            continue;
        forEachBlock(*scan, [&](VoxelContainer& block) {
            if (block.isInternalClipFlag(ClipFlag::Clipped) || !needsFinerClip(block, clip.keeps(block)))
                return;
            const auto isClipped = clip.clips(block);
            const auto lock = lockBuffer(block);
            forEachPoint(block, 0, [&](auto& point, std::size_t) {
                if (!point.isClipped() && isClipped(point))
                    point.setClipped(true);
            });
        });
    }
}

struct ClipByNode {
    const EngineSpatialFilter& node;

    FilterResult keeps(const VoxelTreeRunTime& scan) const {
        return node.checkScan(scan.getTransformedBounds(), &scan);
    }
    FilterResult keeps(const VoxelContainer& block) const {
        return node.checkVoxelContainer(block.getVantrelTransformedSVOBound(), &block);
    }
    auto clips(const VoxelContainer& block) const {
        return [this, &block, locate = PointLocator(block)](const auto& point) {
            return node.checkPoint(locate(point), &block, false) == FilterResult::Outside;
        };
    }
};

struct ClipByTempSelection {
    bool clipSelected;

    FilterResult keeps(const RegionWord& state) const {
        const auto selected = validSelection(state);
        return selected ? insideIf(*selected != clipSelected) : FilterResult::Intersects;
    }
    auto clips(const VoxelContainer&) const {
        return [this](const auto& point) { return !point.isFiltered() && point.getInTempSelection() == clipSelected; };
    }
};

} // namespace

void PointClipManager::applyClipNodeListEffect(PointCloudProject& project) const {
    for (VoxelTreeRunTime* scan : project.getAllScans())
        applyClipNodeListEffect(scan);
}

void PointClipManager::applyClipNodeListEffect(VoxelTreeRunTime* scan) const {
    if (!scan)
        return;
    const FilterResult kept = m_stack->checkScan(scan->getTransformedBounds(), scan);
    if (kept != FilterResult::Intersects) {
        resetClipFlag(*scan, kept == FilterResult::Outside);
        return;
    }
    scan->setInternalClipFlag(ClipFlag::PartlyClipped);
    forEachBlock(*scan, [&](VoxelContainer& block) { applyClipNodeListEffect(&block, true, 0); });
}

void PointClipManager::applyClipNodeListEffect(VoxelContainer* container, bool lock, std::size_t firstIndex) const {
    if (!container)
        return;
    const FilterResult kept = m_stack->checkVoxelContainer(container->getVantrelTransformedSVOBound(), container);
    applyClipNodeListEffectToPoint(*m_stack, *container, kept, {lock, firstIndex});
}

void PointClipManager::updateClipEffecOnVoxelContainer(VoxelContainer* container, std::size_t firstIndex) const {
    applyClipNodeListEffect(container, false, firstIndex);
}

void PointClipManager::applyBackClipNodeEffect(PointCloudProject& project) const {
    if (const EngineSpatialFilter* node = m_stack->getBackFilter())
        clipFurther(project, ClipByNode{*node});
}

void PointClipManager::reApplyClipNodeListEffectToPoint(PointCloudProject& project) const {
    for (VoxelTreeRunTime* scan : project.getAllScans())
        forEachBlock(*scan, [&](VoxelContainer& block) {
            applyClipNodeListEffectToPoint(*m_stack, block, block.getInternalClipEngineFilterResult());
        });
}

void PointClipManager::changeTempFlagToClip(PointCloudProject& project, bool clipSelected) const {
    clipFurther(project, ClipByTempSelection{clipSelected});
}

} // namespace Calvenor::Vistrane::Engine
