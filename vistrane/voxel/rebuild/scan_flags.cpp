// The delete flags of a whole scan file.

#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/voxel/file/scan_file.h>
#include <vistrane/voxel/rebuild/flag_journal.h>

#include <algorithm>
#include <memory>

namespace Calvenor::Vistrane::Engine {

bool VoxelTreeRunTime::hasLayoutOf(const VqMemoryMapFile& file) const {
    if (m_awaitsReload)
        return false;
    const auto header = std::make_unique<OctreeFileHeader>();
    if (!ScanFile::readHeader(file, *header))
        return false;
    const std::vector<OctreeFileChunk> table = header->chunkTable();
    const auto isUnchanged = [&](ChunkId id) { return Engine::findChunk(table, id) == findChunk(id); };
    return header->pointCount == m_statedPointCount && isUnchanged(ChunkId::BlockRecords) &&
           isUnchanged(ChunkId::NodeData);
}

bool VoxelTreeRunTime::lookForDeleteFlags() {
    VqMemoryMapFile file(m_fileName);
    file.createFileHandleOnlyRead();
    std::vector<VoxelLeafNode> records;
    return std::ranges::all_of(m_blockList, [&](VoxelContainer* block) {
        return getHasPeristentDeletedPts() || block->isKnownUnflagged() || block->readAllRecords(&file, records);
    });
}

bool VoxelTreeRunTime::canChangeDeleteFlags(const VqMemoryMapFile* file) const {
    return file && hasLayoutOf(*file) && ScanFile::blocksLieApart(m_chunkTable);
}

std::optional<bool> VoxelTreeRunTime::storesClassList(const VqMemoryMapFile& file) const {
    if (!hasLidarClassificationList())
        return false;
    bool walked = false;
    const bool found = ScanFile::findLidarClassList(file, m_chunkTable, &walked).has_value();
    return walked ? std::optional(found) : std::nullopt;
}

bool VoxelTreeRunTime::writeClassListIfStored(FlagJournal& journal, const LidarClassFlags& classes) const {
    const auto stored = storesClassList(journal.file());
    return stored && (!*stored || writeClassList(journal, classes));
}

bool VoxelTreeRunTime::writeClassList(FlagJournal& journal, const LidarClassFlags& classes) const {
    const auto offset = writableClassListOffset(journal.file());
    return offset && journal.writeBytes(*offset, classes.data(), lidarClassCount);
}

// Whatever ends a pass early, a failed call or memory that runs out, the journal puts back what it wrote, so that
// the file never holds a part of a change: a rebuild would otherwise take that file for its backup, and an undo of
// the deletion would clear none of it.
bool VoxelTreeRunTime::updatePersistentDeleteFlags(VqMemoryMapFile* file) try {
    if (!canChangeDeleteFlags(file))
        return false;
    FlagJournal journal(*file);
    const bool written =
        journal.isReady() &&
        std::ranges::all_of(m_blockList,
                            [&](VoxelContainer* block) { return block->updatePersistentDeleteFlags(journal); }) &&
        writeClassListIfStored(journal, m_otherInfo.lidarClasses);
    if (!written || !journal.commit())
        return false;
    replaceDeletedClasses({});
    return true;
} catch (const std::exception&) {
    return false;
}

bool VoxelTreeRunTime::clearPersistentDeleteFlags(VqMemoryMapFile* file) try {
    if (!canChangeDeleteFlags(file))
        return false;
    FlagJournal journal(*file);
    LidarClassFlags classes{};
    if (!journal.isReady() || !std::ranges::all_of(m_blockList, [&](VoxelContainer* block) {
            return block->clearPersistentDeleteFlags(journal, classes);
        }))
        return false;
    // The classes of the points that come back are listed again.
    const bool hasList = hasLidarClassificationList();
    for (unsigned short lidarClass = 0; lidarClass < lidarClassCount; ++lidarClass)
        classes[lidarClass] = (hasList && classes[lidarClass]) || m_otherInfo.lidarClasses[lidarClass];
    if (!writeClassListIfStored(journal, classes))
        return false;
    journal.whenWritten([this, classes] { m_otherInfo.lidarClasses = classes; });
    if (!journal.commit())
        return false;
    setHasPeristentDeletedPts(false);
    return true;
} catch (const std::exception&) {
    return false;
}

} // namespace Calvenor::Vistrane::Engine
