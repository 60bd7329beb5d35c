// The LiDAR classes of a scan: which occur, and which are hidden as deleted.

#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/threads/parallel.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace Calvenor::Vistrane::Engine {

namespace {

// Runs `work` for the blocks in parallel, each under its own buffer mutex. That lock does not
// cover data shared between blocks, so `work` must keep its results per block or in an atomic.
template <class Work>
void forEachBlockLocked(const std::vector<VoxelContainer*>& blocks, Work work) {
    parallelForEach(blocks.size(), [&](std::size_t index) {
        const std::scoped_lock lock(blocks[index]->getBufferMutex());
        work(*blocks[index]);
    });
}

} // namespace

bool VoxelContainer::deleteClassification(unsigned short lidarClass) {
    if (!isLidarData())
        return false;
    // Loads down to the finest level first, since the loop below sees only points that are in
    // memory.
    loadLidarLODInternal(finestLevel, nullptr, false);
    bool found = false;
    for (VoxelLidarPoint& point : m_lidarPoints) {
        if (point.getLidarClassification() == lidarClass) {
            // The point stays in the buffer and is only marked, so indices into the block remain
            // valid.
            point.setFiltered(true);
            found = true;
        }
    }
    return found;
}

bool VoxelTreeRunTime::hasLidarClassificationTypes() const {
    return hasLidarClassificationList() && m_otherInfo.lidarClasses != LidarClassFlags{};
}

// A class is listed when its flag is set and it is not marked deleted. The result is in ascending
// order.
std::vector<unsigned short> VoxelTreeRunTime::getLidarClassificationTypes() const {
    std::vector<unsigned short> classes;
    if (hasLidarClassificationList())
        for (unsigned short lidarClass = 0; lidarClass < lidarClassCount; ++lidarClass)
            if (m_otherInfo.lidarClasses[lidarClass] && !isClassificationDeleted(lidarClass))
                classes.push_back(lidarClass);
    return classes;
}

void VoxelTreeRunTime::updateLidarClassificationTypesFromPoints() {
    if (!hasLidarClassificationList())
        return;
    // One set of flags per block, so that parallel work never writes to the same element. They are
    // merged into m_otherInfo afterwards, on the calling thread alone.
    std::vector<LidarClassFlags> foundInBlock(m_blockList.size());
    forEachBlockLocked(m_blockList, [&](VoxelContainer& block) {
        block.loadLidarLODInternal(finestLevel, nullptr, false);
        LidarClassFlags& found = foundInBlock[block.getIndex()];
        for (const VoxelLidarPoint& point : block.points<VoxelLidarPoint>())
            found[point.getLidarClassification()] = true;
    });
    for (const LidarClassFlags& found : foundInBlock)
        for (unsigned short lidarClass = 0; lidarClass < lidarClassCount; ++lidarClass)
            if (found[lidarClass] && !isClassificationDeleted(lidarClass))
                addLidarClassification(lidarClass);
}

void VoxelTreeRunTime::resetLidarClassifications() {
    m_otherInfo.lidarClasses = {};
    replaceDeletedClasses({});
}

// Sets the flag in memory only. The file changes when writeLidarClassificationList runs.
bool VoxelTreeRunTime::addLidarClassification(unsigned short lidarClass) {
    if (!hasLidarClassificationList() || lidarClass >= lidarClassCount)
        return false;
    m_otherInfo.lidarClasses[lidarClass] = true;
    return true;
}

bool VoxelTreeRunTime::deleteClassification(unsigned short lidarClass) {
    // Deleting a class twice counts as success and does not go through the blocks again.
    if (isClassificationDeleted(lidarClass))
        return true;
    if (!hasLidarClassificationList() || lidarClass >= lidarClassCount)
        return false;

    // Deleted from the start, or a block that the worker releases and loads again meanwhile would show the class.
    markClassDeleted(lidarClass, true);
    // Atomic because several blocks may report a hit at the same time.
    std::atomic<bool> found = false;
    forEachBlockLocked(m_blockList, [&](VoxelContainer& block) {
        if (block.deleteClassification(lidarClass))
            found = true;
    });
    // If no block holds a point of the class, the early mark is taken back and the class flag
    // stays as it was.
    if (found)
        m_otherInfo.lidarClasses[lidarClass] = false;
    else
        markClassDeleted(lidarClass, false);
    return found;
}

void VoxelTreeRunTime::setClassificationsDeleted(const std::set<unsigned short>& lidarClasses) {
    if (!hasLidarClassificationList())
        return;
    // The set is sorted, so lower_bound cuts off every class from lidarClassCount upwards.
    // getDeletedClassFlags uses the members as indices and relies on this.
    replaceDeletedClasses({lidarClasses.begin(), lidarClasses.lower_bound(lidarClassCount)});
    for (const unsigned short lidarClass : m_deletedClasses)
        m_otherInfo.lidarClasses[lidarClass] = false;
}

bool VoxelTreeRunTime::restoreClassification(unsigned short lidarClass) {
    if (!isClassificationDeleted(lidarClass))
        return false;
    if (!hasLidarClassificationList())
        return true;

    addLidarClassification(lidarClass);
    // The mark has to go before the blocks are loaded again, or the fresh points would be hidden
    // once more. Clearing the points first drops the filter marks that deleteClassification set.
    markClassDeleted(lidarClass, false);
    forEachBlockLocked(m_blockList, [](VoxelContainer& block) {
        block.clearPoints();
        block.loadLidarLODInternal(finestLevel, nullptr, false);
    });
    return true;
}

bool VoxelTreeRunTime::restoreClassifications() {
    // Taken before the set is emptied, as the result tells whether there was anything to restore.
    const bool anyDeleted = getHasDeletedClassification();
    if (hasLidarClassificationList()) {
        // The flags are set again while the set still names the classes; after the replacement
        // below that knowledge is gone.
        for (const unsigned short lidarClass : m_deletedClasses)
            addLidarClassification(lidarClass);
        replaceDeletedClasses({});
    }
    return anyDeleted;
}

// Returns a copy made under the lock, so the caller can test many points without holding the
// mutex.
LidarClassFlags VoxelTreeRunTime::getDeletedClassFlags() const {
    const std::scoped_lock lock(m_deletedClassesMutex);
    LidarClassFlags deleted{};
    for (const unsigned short lidarClass : m_deletedClasses)
        deleted[lidarClass] = true;
    return deleted;
}

// The class is narrowed to eight bits here, so callers check the range first: 258 would arrive as
// 2.
void VoxelTreeRunTime::markClassDeleted(std::uint8_t lidarClass, bool deleted) {
    const std::scoped_lock lock(m_deletedClassesMutex);
    if (deleted)
        m_deletedClasses.insert(lidarClass);
    else
        m_deletedClasses.erase(lidarClass);
}

// The new set is built by the caller before the lock is taken and is only moved in under it, which
// keeps the lock short.
void VoxelTreeRunTime::replaceDeletedClasses(std::set<unsigned short> lidarClasses) {
    const std::scoped_lock lock(m_deletedClassesMutex);
    m_deletedClasses = std::move(lidarClasses);
}

} // namespace Calvenor::Vistrane::Engine
