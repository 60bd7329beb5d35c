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

bool VoxelTreeRunTime::storesClassList(const VqMemoryMapFile& file) const {
    return hasLidarClassificationList() && ScanFile::findLidarClassList(file, m_chunkTable);
}

bool VoxelTreeRunTime::changeDeleteFlags(VqMemoryMapFile* file, bool (VoxelContainer::*change)(VqMemoryMapFile*)) {
    if (!canChangeDeleteFlags(file) ||
        !std::ranges::all_of(m_blockList, [&](VoxelContainer* block) { return (block->*change)(file); }))
        return false;
    return (!storesClassList(*file) || writeLidarClassificationListHelper(*file)) && file->flush();
}

// A failure anywhere puts back what the pass wrote, so that the file never holds a part of a deletion: a rebuild
// would otherwise take that file for its backup.
bool VoxelTreeRunTime::updatePersistentDeleteFlags(VqMemoryMapFile* file) {
    if (!canChangeDeleteFlags(file))
        return false;
    FlagJournal journal(*file);
    const auto writeClassList = [&] {
        const auto offset = writableClassListOffset(*file);
        return offset && journal.writeBytes(*offset, m_otherInfo.lidarClasses.data(), lidarClassCount);
    };
    const bool written =
        std::ranges::all_of(m_blockList,
                            [&](VoxelContainer* block) { return block->updatePersistentDeleteFlags(journal); }) &&
        (!storesClassList(*file) || writeClassList()) && file->flush();
    if (!written) {
        journal.putBack();
        return false;
    }
    journal.commit();
    replaceDeletedClasses({});
    return true;
}

bool VoxelTreeRunTime::clearPersistentDeleteFlags(VqMemoryMapFile* file) {
    if (!changeDeleteFlags(file, &VoxelContainer::clearPersistentDeleteFlags))
        return false;
    setHasPeristentDeletedPts(false);
    return true;
}

} // namespace Calvenor::Vistrane::Engine
