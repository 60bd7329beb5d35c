// The delete flags of a whole scan file.

#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/voxel/file/scan_file.h>

#include <algorithm>
#include <memory>

namespace Calvenor::Vistrane::Engine {

bool VoxelTreeRunTime::hasLayoutOf(const VqMemoryMapFile& file) const {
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

bool VoxelTreeRunTime::changeDeleteFlags(VqMemoryMapFile* file, bool (VoxelContainer::*change)(VqMemoryMapFile*)) {
    if (!file || !hasLayoutOf(*file) || !ScanFile::blocksLieApart(m_chunkTable) ||
        !std::ranges::all_of(m_blockList, [&](VoxelContainer* block) { return (block->*change)(file); }))
        return false;

    const bool storesClassList = hasLidarClassificationList() && ScanFile::findLidarClassList(*file, m_chunkTable);
    return (!storesClassList || writeLidarClassificationListHelper(*file)) && file->flush();
}

bool VoxelTreeRunTime::updatePersistentDeleteFlags(VqMemoryMapFile* file) {
    if (!changeDeleteFlags(file, &VoxelContainer::updatePersistentDeleteFlags))
        return false;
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
