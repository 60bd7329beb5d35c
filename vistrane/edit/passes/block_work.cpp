/*
 * Carries uniform region and selection states one level down, from scan to blocks or from block to
 * points, and hands the layer values that a point loop wrote to the block's layer cache. A state
 * that is already mixed is left alone. Callers push a state down before they change only part of
 * the level below.
 */
#include <vistrane/edit/passes/block_work.h>

#include <utility>

namespace Calvenor::Vistrane::Engine {

// The slots stay empty without an active cache or without loaded points from `first` on; noting
// and storing then do nothing. With 100 loaded points and `first` 40 there are 60 slots, and point
// 45 takes slot 5.
LayerCacheUpdate::LayerCacheUpdate(VoxelContainer& block, std::size_t first) : m_block(block), m_first(first) {
    if (block.isLayerCacheActive() && first < loadedCount(block))
        m_noted.resize(loadedCount(block) - first);
}

void LayerCacheUpdate::store() const {
    std::vector<std::uint32_t> indices;
    indices.reserve(m_noted.size());
    for (std::size_t i = 0; i < m_noted.size(); ++i)
        if (m_noted[i])
            indices.push_back(static_cast<std::uint32_t>(m_first + i));
    if (!indices.empty())
        std::as_const(m_block).visitPoints([&](auto points) { m_block.getLayerCache().storeLayers(points, indices); });
}

void pushRegionToBlocks(VoxelTreeRunTime& scan) {
    if (const auto region = scan.validRegion()) {
        for (VoxelContainer* block : scan.getVoxelContainerList())
            block->setRegionIndex(*region);
        // Comes last, since the blocks must hold the value before the scan stops answering for
        // them.
        scan.setRegionFlagInvalid();
    }
}

void setScanInTempSelectionFlagInvalid(VoxelTreeRunTime& scan) {
    if (const auto selected = validSelection(scan)) {
        for (VoxelContainer* block : scan.getVoxelContainerList())
            block->setIsInTempSelection(*selected);
        scan.setInTempSelectionFlagInvalid();
    }
}

void pushRegionToPoints(VoxelContainer& block) {
    const auto region = block.validRegion();
    if (!region)
        return;
    LayerCacheUpdate cache(block);
    forEachPoint(block, 0, [&cache, value = *region](auto& point, std::size_t index) {
        point.setLayerInfo(value);
        cache.note(index);
    });
    cache.store();
    block.setRegionFlagInvalid();
}

void setVoxelInTempSelectionFlagInvalid(VoxelContainer& block) {
    const auto selected = validSelection(block);
    if (!selected)
        return;
    forEachPoint(block, 0, [value = *selected](auto& point, std::size_t) { point.setInTempSelection(value); });
    block.setInTempSelectionFlagInvalid();
}

} // namespace Calvenor::Vistrane::Engine
