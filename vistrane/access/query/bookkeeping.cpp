/*
 * Keeps a query's scans and files, and a record of each block that survives its filters. The lists
 * keep the order in which blocks were added, while a map finds a block's record by its address.
 * `resetBlockLists` comes first, then the blocks, then `computeOffsetToLeafNodeMap`, on which
 * everything about real levels relies. Amounts are not stored but worked out from the wanted level
 * at each call, unless an expectation overrides them.
 */
#include <vistrane/access/query/bookkeeping.h>

#include <vistrane/access/lod_calculators.h>
#include <vistrane/platform/math/math.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Calvenor::Vistrane::Engine {

namespace {

constexpr int absent = -1;

double widthOf(const VoxelContainer* block) {
    return block->getSVOBound().getSize().x;
}

// Widths of 1 and 3 give 1.58 + 0.5 and so 2 doublings. A narrow width of 0 gives 0 and avoids the
// division.
int doublingsBetween(double narrow, double wide) {
    return narrow > 0 ? std::clamp(VqMath::saturate<int>(std::log2(wide / narrow) + 0.5), 0, finestLevel) : 0;
}

} // namespace

ScanFileContainer::ScanFileContainer(QueryScans scans, const PreparedFiles* files)
    : m_scans(std::move(scans)), m_files(files ? *files : PreparedFiles()) {}

void ScanFileContainer::clearTempMember() {
    m_scans.clear();
    m_files.clear();
}

// The file list may be shorter than the scans, and a scan past its end gets a null file.
// `scanIndex` itself must be that of a scan.
ScanFileReading ScanFileContainer::fileOf(std::size_t scanIndex) const {
    return ScanFileReading(*m_scans[scanIndex], scanIndex < m_files.size() ? m_files[scanIndex] : nullptr);
}

void TreeStructureContainer::clearTempMember() {
    *this = {};
}

void TreeStructureContainer::resetBlockLists(std::size_t scanCount) {
    // This also resets `m_offsetsComputed`, without which the new blocks would never get their
    // offsets.
    clearTempMember();
    m_blockLists.resize(scanCount);
}

// Add a block once only: a second call would list it twice, and its points would count twice in
// the scan's total. `level` is stored as given, without the clamping of `setWantedLevelOfVoxel`.
// An intersecting block starts with a counted level of -1, so its amount is 0 until its counts are
// filled in.
void TreeStructureContainer::addSurvivingBlock(std::size_t scanIndex, const VoxelContainer* block, bool intersecting,
                                               int level) {
    m_blockLists[scanIndex].push_back(block);
    Survivor& survivor = m_survivors[block];
    survivor.wantedLevel = level;
    if (intersecting)
        survivor.intersection = IntersectVoxelInfo();
}

// The view looks into the list itself, so it must not be used after another block is added to this
// scan or the lists are reset.
TreeStructureContainer::Blocks TreeStructureContainer::survivingBlocks(std::size_t scanIndex) const {
    return scanIndex < m_blockLists.size() ? m_blockLists[scanIndex] : Blocks();
}

std::vector<const VoxelContainer*> TreeStructureContainer::allSurvivingBlocks() const {
    std::vector<const VoxelContainer*> all;
    for (const auto& blocks : m_blockLists)
        all.insert(all.end(), blocks.begin(), blocks.end());
    return all;
}

const TreeStructureContainer::Survivor* TreeStructureContainer::find(const VoxelContainer* block) const {
    const auto entry = m_survivors.find(block);
    return entry == m_survivors.end() ? nullptr : &entry->second;
}

TreeStructureContainer::Survivor* TreeStructureContainer::find(const VoxelContainer* block) {
    return const_cast<Survivor*>(std::as_const(*this).find(block));
}

const TreeStructureContainer::IntersectVoxelInfo*
TreeStructureContainer::intersectInfo(const VoxelContainer* block) const {
    const Survivor* survivor = find(block);
    return survivor && survivor->intersection ? &*survivor->intersection : nullptr;
}

TreeStructureContainer::IntersectVoxelInfo* TreeStructureContainer::intersectInfo(const VoxelContainer* block) {
    return const_cast<IntersectVoxelInfo*>(std::as_const(*this).intersectInfo(block));
}

// False also for an inside block, which keeps no list although all its points pass, so the caller
// has to tell the two kinds apart first.
bool TreeStructureContainer::checkPointInfoInsideList(const VoxelContainer* block, std::size_t index) const {
    const IntersectVoxelInfo* info = intersectInfo(block);
    return info && index < info->passes.size() && info->passes[index];
}

int TreeStructureContainer::getWantedLevelOfVoxel(const VoxelContainer* block) const {
    const Survivor* survivor = find(block);
    return survivor ? survivor->wantedLevel : absent;
}

void TreeStructureContainer::setWantedLevelOfVoxel(const VoxelContainer* block, int level) {
    if (Survivor* survivor = find(block))
        survivor->wantedLevel = LODDecisionBaseContainer::safeLOD(block, level);
}

int TreeStructureContainer::getVoxelLevelOffset(const VoxelContainer* block) const {
    const Survivor* survivor = find(block);
    return survivor ? survivor->levelOffset.value_or(absent) : absent;
}

// Runs once per reset, so all blocks must have been added before. Widths of 1, 2 and 4 in one scan
// give offsets of 0, 1 and 2. The widest at level 5 and the narrowest at level 3 then share real
// level 3, and both have nodes 0.125 wide.
void TreeStructureContainer::computeOffsetToLeafNodeMap() {
    if (std::exchange(m_offsetsComputed, true))
        return;
    for (const auto& blocks : m_blockLists) {
        double narrowest = std::numeric_limits<double>::max();
        for (const VoxelContainer* block : blocks)
            narrowest = std::min(narrowest, widthOf(block));
        for (const VoxelContainer* block : blocks)
            find(block)->levelOffset = doublingsBetween(narrowest, widthOf(block));
    }
}

// Has meaning only for a surviving block whose offset is computed; an offset still at -1 would
// make the result one too high.
int TreeStructureContainer::getRealLeafLevelOfVoxel(const VoxelContainer* block) const {
    return getWantedLevelOfVoxel(block) - getVoxelLevelOffset(block);
}

void TreeStructureContainer::setRealLeafLevelOfVoxel(const VoxelContainer* block, int realLevel) {
    if (const int offset = getVoxelLevelOffset(block); offset != absent)
        setWantedLevelOfVoxel(block, realLevel + offset);
}

// An intersecting block counted up to level 4 gives its level 4 count when asked for level 6. For
// an inside block the stored count is read directly, so `level` must be one that the block has.
int TreeStructureContainer::getVoxelAmountAtSpecifiedLevel(const VoxelContainer* block, int level) const {
    const Survivor* survivor = find(block);
    if (!survivor)
        return absent;
    const auto& info = survivor->intersection;
    const int counted = info ? std::min(level, info->level) : level;
    if (counted < 0)
        return 0;
    return info ? info->cumulativeCounts[counted] : static_cast<int>(block->getCumulativeCount(counted));
}

int TreeStructureContainer::getWantedVoxelAmount(const VoxelContainer* block) const {
    return getVoxelAmountAtSpecifiedLevel(block, getWantedLevelOfVoxel(block));
}

// With an offset of 2, real level 1 means level 3. Past the block's last level the amount stays
// the same.
int TreeStructureContainer::getVoxelPointAmountRealLeafLevel(const VoxelContainer* block, int realLevel) const {
    const int level = LODDecisionBaseContainer::safeLOD(block, realLevel + getVoxelLevelOffset(block));
    return getVoxelAmountAtSpecifiedLevel(block, level);
}

std::vector<int> TreeStructureContainer::getVoxelPointAmountRealLeafLevelList(const VoxelContainer* block,
                                                                              int depth) const {
    std::vector<int> amounts;
    for (int realLevel = 0; realLevel <= depth; ++realLevel)
        amounts.push_back(getVoxelPointAmountRealLeafLevel(block, realLevel));
    return amounts;
}

// An expectation of 0 still counts as set, so thinning can silence a block entirely; an empty
// optional brings back the amount at the wanted level.
int TreeStructureContainer::getExpectationVoxelAmount(const VoxelContainer* block) const {
    const Survivor* survivor = find(block);
    return survivor && survivor->expectation ? *survivor->expectation : getWantedVoxelAmount(block);
}

void TreeStructureContainer::setExpectation(const VoxelContainer* block, std::optional<int> expectation) {
    if (Survivor* survivor = find(block))
        survivor->expectation = expectation;
}

std::uint64_t TreeStructureContainer::involvedTotalPointAmount(std::size_t scanIndex) const {
    std::uint64_t total = 0;
    // Listed blocks always have a record, so the -1 for an absent block cannot get into this
    // unsigned sum.
    for (const VoxelContainer* block : survivingBlocks(scanIndex))
        total += getExpectationVoxelAmount(block);
    return total;
}

} // namespace Calvenor::Vistrane::Engine
