/*
 * Reads a block's records and side values from the scan's file and reports failures as codes. A
 * run of reads starts with a `ScanFileReading`, whose code is checked before its file is used, and
 * then asks for the first `count` entries of a block. Records and side values of the same block
 * match by index.
 */
#include <vistrane/access/stored_points.h>

#include <vistrane/voxel/voxel_tree_run_time.h>

namespace Calvenor::Vistrane::Engine {

namespace {

/// No side values lie at offset 0, which is the header's.
template <class T>
VqCode readSideValues(std::uint64_t offset, std::size_t count, const VqMemoryMapFile& file, T standIn,
                      std::vector<T>& values) {
    // Filled first, so a block without such values still gives one entry per point and callers can
    // index the list as usual.
    values.assign(count, standIn);
    if (offset == 0 || count == 0)
        return VqCode::Success;
    if (!file.isOpen())
        return VqCode::FileNotAccessible;
    return file.readAt(offset, values.data(), count * sizeof(T)) ? VqCode::Success : VqCode::FileContentUnusable;
}

} // namespace

// A prepared file is taken as it is: it is not opened here, so a closed one gives
// `FileNotAccessible`, and `m_own` stays unopened beside it. The layout is compared only once the
// file is known to be open.
ScanFileReading::ScanFileReading(const VoxelTreeRunTime& scan, VqMemoryMapFile* prepared)
    : m_own(scan.getFileName()), m_file(prepared ? *prepared : m_own) {
    if (!prepared)
        m_own.createFileHandleOnlyRead();
    if (!m_file.isOpen())
        m_code = VqCode::FileNotAccessible;
    else if (!scan.hasLayoutOf(m_file))
        m_code = VqCode::FileContentUnusable;
}

VqCode PointCloudLoadOperator::loadRawPoints(const VoxelContainer* block, int count, VqMemoryMapFile* file,
                                             std::vector<VoxelLeafNode>& out) const {
    if (count <= 0)
        return VqCode::Success;
    if (!file && block->getTree()) {
        ScanFileReading own(*block->getTree());
        // The qualified call bypasses virtual dispatch, so an override that calls this base
        // version is not entered a second time.
        return own.code() == VqCode::Success ? PointCloudLoadOperator::loadRawPoints(block, count, &own.file(), out)
                                             : own.code();
    }
    if (!file || !file->isOpen())
        return VqCode::FileNotAccessible;
    return block->loadRawPoints(count, file, out) ? VqCode::Success : VqCode::FileContentUnusable;
}

bool hasSegmentIds(const VoxelContainer& block) {
    return block.getFileOffsets().segmentIds != 0;
}

VqCode readSegmentIds(const VoxelContainer& block, std::size_t count, const VqMemoryMapFile& file,
                      std::vector<std::uint16_t>& ids) {
    return readSideValues(block.getFileOffsets().segmentIds, count, file, VoxelContainer::noSegment, ids);
}

VqCode readTimeStamps(const VoxelContainer& block, std::size_t count, const VqMemoryMapFile& file,
                      std::vector<double>& times) {
    return readSideValues(block.getFileOffsets().timeStamps, count, file, 0.0, times);
}

} // namespace Calvenor::Vistrane::Engine

namespace Calvenor::Vistrane::Data {

bool VqDataAccessUtilities::checkScanFile(std::unique_ptr<VqMemoryMapFile>& file,
                                          const Engine::VoxelTreeRunTime* scan) {
    if (!scan)
        return false;
    if (file && file->getFileName() == scan->getFileName())
        return true;
    // The former file is destroyed even if the new one then fails to open, so references to it end
    // here.
    file = std::make_unique<VqMemoryMapFile>(scan->getFileName());
    if (!file->createFileHandleOnlyRead())
        file.reset();
    return file != nullptr;
}

} // namespace Calvenor::Vistrane::Data
