#include <vistrane/edit/passes/block_region.h>
#include <vistrane/edit/passes/block_work.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/platform/services/region_config.h>
#include <vistrane/platform/services/timer.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/bytes/resource_failure.h>

#include <utility>

// Turns operation trees into point state. A scan, then a block, is tested as a box; where the answer is uniform, one
// word is written and no point is touched. Only the blocks that a tree crosses are visited point by point.

namespace Calvenor::Vistrane::Engine {
namespace {

using Options = alPointSelectionManager::SelectionEffectOptions;

/// What the time log of a project pass is reported as.
constexpr const char* timeLogName = "applySelectionEffect";

/// One block as a pass meets it.
struct BlockVisit {
    /// The host's pass: all loaded points, under the buffer mutex.
    BlockVisit(VoxelContainer& block, const VqBox& scanBounds, const EngineSpatialFilter* filter)
        : block(block), box(testedBox(block, scanBounds)), filter(filter) {}

    /// The loader's: the points from `firstIndex` on, with the buffer mutex held.
    BlockVisit(VoxelContainer& block, std::size_t firstIndex)
        : BlockVisit(block, block.getTree()->getTransformedBounds(), nullptr) {
        first = firstIndex;
        lock = false;
    }

    bool isClipped() const { return block.isClipFlag(ClipFlag::Clipped); }
    bool isFilteredOut() const { return filter && filter->checkVoxelContainer(box, &block) == FilterResult::Outside; }

    bool admits(const VqVector3d& position) const {
        return !filter || filter->checkPoint(position, &block, false) != FilterResult::Outside;
    }

    VoxelContainer& block;
    VqBox box;
    const EngineSpatialFilter* filter;
    std::size_t first = 0;
    bool lock = true;
};

void updateTempSelection(const OperationTree& selection, const BlockVisit& visit) {
    VoxelContainer& block = visit.block;
    if (visit.isClipped() || visit.isFilteredOut())
        return;
    const FilterResult whole = selection.checkVoxelContainer(visit.box, &block);
    if (whole != FilterResult::Intersects) {
        block.setIsInTempSelection(whole == FilterResult::Inside);
        return;
    }

    const BlockRegion selected(selection, block, visit.box);
    const PointLocator locate(block);
    const auto lock = lockBuffer(block, visit.lock);
    setVoxelInTempSelectionFlagInvalid(block);
    forEachPoint(block, visit.first, [&](auto& point, std::size_t) {
        if (!isEditable(point))
            return;
        const VqVector3d position = locate(point);
        if (visit.admits(position))
            point.setInTempSelection(selected.contains(position));
    });
}

void updateTempSelection(const OperationTree& selection, VoxelTreeRunTime& scan, const EngineSpatialFilter* filter) {
    const VqBox bounds = scan.getTransformedBounds();
    const FilterResult whole = selection.checkScan(bounds, &scan);
    if (whole != FilterResult::Intersects) {
        scan.setIsInTempSelection(whole == FilterResult::Inside);
        return;
    }
    setScanInTempSelectionFlagInvalid(scan);
    forEachBlock(scan, [&](VoxelContainer& block) { updateTempSelection(selection, {block, bounds, filter}); });
}

/// The layer value of each place in one block: that of the first tree added that holds it, else unassigned.
class LayerClaims {
public:
    explicit LayerClaims(const BlockVisit& visit) : m_visit(visit) {}

    /// A tree that holds none of the block is dropped here, once.
    void add(const OperationTree& tree, std::uint8_t value) {
        if (BlockRegion part(tree, m_visit.block, m_visit.box); !part.isEmpty())
            m_claims.emplace_back(std::move(part), value);
    }

    std::uint8_t layerAt(const VqVector3d& position) const {
        for (const auto& [part, value] : m_claims)
            if (part.contains(position))
                return value;
        return unassignedRegion;
    }

private:
    const BlockVisit& m_visit;
    std::vector<std::pair<BlockRegion, std::uint8_t>> m_claims;
};

/// Gives scans, blocks and points their layer value: deleted, else that of the first region that holds them, else
/// unassigned.
class LayerPass {
public:
    LayerPass(const alPointSelectionManager& manager, const std::vector<int>& layers, const Options& options)
        : m_deletion(*manager.getPointDeleteRegionManager()->getImpOperationTree()), m_options(options),
          m_staleValues(layers) {
        for (const int value : layers)
            addRegion(value, manager.getPointRegionManager()->getLayerByValue(value));
        m_staleValues.push_back(DEFAULT_LAYER);
        if (options.includeDeleted)
            m_staleValues.push_back(DELETION_LAYER);
    }

    void updateLayers(VoxelTreeRunTime& scan, const EngineSpatialFilter* filter) const {
        const VqBox bounds = scan.getTransformedBounds();
        const Verdict verdict = judge(m_regions, &Region::listValue,
                                      [&](const OperationTree& tree) { return tree.checkScan(bounds, &scan); });
        if (verdict.uniform) {
            makeUniform(scan, *verdict.uniform);
            return;
        }
        pushRegionToBlocks(scan);
        const Regions& regions = VqRegionConfig::isRefineROILayersEnabled() ? verdict.crossing : m_regions;
        forEachBlock(scan, [&](VoxelContainer& block) { updateBlock({block, bounds, filter}, regions); });
    }

    void updateLayers(const BlockVisit& visit) const { updateBlock(visit, m_regions); }

private:
    struct Region {
        const OperationTree* tree;
        std::uint8_t listValue;  ///< What a whole scan takes.
        std::uint8_t layerIndex; ///< What blocks and points take; the same while the indices are up to date.
    };
    using Regions = std::vector<Region>;

    struct Verdict {
        std::optional<std::uint8_t> uniform;
        Regions crossing{};
    };

    void addRegion(int value, const alLayer* region) {
        if (!region || region->isLayerRemoved())
            return;
        if (value == DEFAULT_LAYER)
            m_regions.push_back({region->getOperationTree(), unassignedRegion, unassignedRegion});
        else if (isUserRegionValue(value) && isUserRegionValue(region->getLayerIndex()))
            m_regions.push_back({region->getOperationTree(), static_cast<std::uint8_t>(value),
                                 static_cast<std::uint8_t>(region->getLayerIndex())});
    }

    template <class BoxTest>
    Verdict judge(const Regions& regions, std::uint8_t Region::*value, BoxTest test) const {
        const FilterResult deleted = test(m_deletion);
        if (deleted == FilterResult::Inside)
            return {deletedRegion};

        // Where the deletion region crosses the box, no region can have all of it.
        const bool noneDeleted = deleted == FilterResult::Outside;
        Verdict verdict;
        for (const Region& region : regions) {
            const FilterResult held = test(*region.tree);
            if (held == FilterResult::Inside && noneDeleted)
                return {region.*value};
            if (held != FilterResult::Outside)
                verdict.crossing.push_back(region);
        }
        if (noneDeleted && verdict.crossing.empty())
            verdict.uniform = unassignedRegion;
        return verdict;
    }

    void makeUniform(VoxelTreeRunTime& scan, std::uint8_t value) const {
        // What the blocks have cached would otherwise come back, deletions included, once the scan is split again.
        if (m_options.clearLayerCache && scan.validRegion() != value)
            forEachBlock(scan,
                         [](VoxelContainer& block) { block.invalidatePointLayerCache(0, block.getPointCount()); });
        scan.setRegionIndex(value);
    }

    /// Covers every listed region, not only those that cross the block now: the others may have held its points.
    void clearROILayerCache(VoxelContainer& block) const {
        if (m_options.clearLayerCache)
            block.invalidatePointLayerCache(m_staleValues);
    }

    /// Whether the pass decides on something that has `value` now. What is hidden by clipping or filtering keeps its
    /// value, unless that is "deleted": a deletion that was undone must not stay behind there, to be erased later.
    bool revisits(std::uint8_t value, bool hidden) const {
        return value == deletedRegion ? m_options.includeDeleted : !hidden;
    }

    void updateBlock(const BlockVisit& visit, const Regions& regions) const {
        VoxelContainer& block = visit.block;
        clearROILayerCache(block);
        const auto before = block.validRegion();
        const bool hasWork =
            before ? revisits(*before, visit.isClipped()) : m_options.includeDeleted || !visit.isClipped();
        if (!hasWork || visit.isFilteredOut())
            return;
        const Verdict verdict = judge(regions, &Region::layerIndex, [&](const OperationTree& tree) {
            return tree.checkVoxelContainer(visit.box, &block);
        });
        if (verdict.uniform && (before || !visit.isClipped())) {
            block.setRegionIndex(*verdict.uniform);
            return;
        }

        const auto lock = lockBuffer(block, visit.lock);
        if (before) {
            pushRegionToPoints(block);
            clearROILayerCache(block); // The push-down has filled it again.
        }
        const bool narrowed = VqRegionConfig::isRefineROILayersEnabled() && !verdict.uniform;
        updatePoints(visit, narrowed ? verdict.crossing : regions);
    }

    /// Only with `includeDeleted` are points tested against the deletion region, which then comes before every region.
    LayerClaims claimsOn(const BlockVisit& visit, const Regions& regions) const {
        LayerClaims claims(visit);
        if (m_options.includeDeleted)
            claims.add(m_deletion, deletedRegion);
        for (const Region& region : regions)
            claims.add(*region.tree, region.layerIndex);
        return claims;
    }

    void updatePoints(const BlockVisit& visit, const Regions& regions) const {
        VoxelContainer& block = visit.block;
        const std::size_t count = loadedCount(block);
        if (visit.first >= count)
            return;

        const LayerClaims claims = claimsOn(visit, regions);
        const std::vector<bool> cached =
            block.isLayerCacheActive() ? block.getLayerCache().validBits(visit.first, count) : std::vector<bool>();
        const auto isCached = [&](std::size_t offset) { return offset < cached.size() && cached[offset]; };

        const bool blockClipped = visit.isClipped();
        const PointLocator locate(block);
        LayerCacheUpdate cache(block, visit.first);
        forEachPoint(block, visit.first, [&](auto& point, std::size_t index) {
            if (!revisits(point.getLayerInfo(), blockClipped || !isEditable(point)) || isCached(index - visit.first))
                return;
            const VqVector3d position = locate(point);
            if (!visit.admits(position))
                return;
            const std::uint8_t value = claims.layerAt(position);
            point.setLayerInfo(value);
            if (value != deletedRegion) // A deletion is always decided afresh, so that an undo reaches every point.
                cache.note(index);
        });
        cache.store();
    }

    const OperationTree& m_deletion;
    Options m_options;
    Regions m_regions;
    std::vector<int> m_staleValues;
};

} // namespace

bool alPointSelectionManager::applySelectionEffect(PointCloudProject& project, const EngineSpatialFilter* filter,
                                                   const std::vector<int>* layers, const Options& options) const {
    bool applied = true;
    const bool started = ranWithinResources([&] {
        VqTimer timer(timeLogName);
        if (VqRegionConfig::isTimeLogEnabled())
            timer.start();
        for (VoxelTreeRunTime* scan : project.getAllScans())
            applied = applySelectionEffect(scan, layers, filter, options) && applied;
        if (VqRegionConfig::isTimeLogEnabled())
            timer.stop();
    });
    return started && applied;
}

bool alPointSelectionManager::applySelectionEffect(VoxelTreeRunTime* scan, const std::vector<int>* layers,
                                                   const EngineSpatialFilter* filter, const Options& options) const {
    if (!scan || (filter && filter->checkScan(scan->getTransformedBounds(), scan) == FilterResult::Outside))
        return true;
    if (!options.includeDeleted && scan->validRegion() == deletedRegion)
        return true;
    // A failure in any block, on any thread, ends the loop and reaches this thread here.
    return ranWithinResources([&] {
        if (options.applyTempSelection)
            updateTempSelection(*m_tempSelection.getImpOperationTree(), *scan, filter);
        if (options.applyLayers)
            LayerPass(*this, listedOrAllRegions(layers), options).updateLayers(*scan, filter);
    });
}

void alPointSelectionManager::refineSelectionEffectOnVoxelContainer(VoxelContainer* container,
                                                                    std::size_t firstIndex) const {
    if (!container)
        return;
    // An inherited state covers the new points already.
    if (!inheritedSelection(*container))
        updateTempSelection(*m_tempSelection.getImpOperationTree(), {*container, firstIndex});
    if (!container->inheritedRegion())
        LayerPass(*this, listedOrAllRegions(nullptr), {.includeDeleted = true}).updateLayers({*container, firstIndex});
}

void alPointSelectionManager::invalidateCachedLayer(PointCloudProject& project, int layer) {
    for (VoxelTreeRunTime* scan : project.getAllScans())
        scan->invalidateCachedLayer(layer);
}

void alPointSelectionManager::setScanRegionIndexInvalid(VoxelTreeRunTime* scan) {
    if (scan)
        pushRegionToBlocks(*scan);
}

void alPointSelectionManager::setVoxelRegionIndexInvalid(VoxelContainer* container) {
    if (!container)
        return;
    const auto lock = lockBuffer(*container);
    pushRegionToPoints(*container);
}

} // namespace Calvenor::Vistrane::Engine
