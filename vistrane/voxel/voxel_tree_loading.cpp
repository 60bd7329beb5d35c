#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/services/analytics.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/voxel/bytes/checksum.h>
#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/file/scan_file.h>
#include <vistrane/voxel/rebuild/flag_journal.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace Calvenor::Vistrane::Engine {

namespace {

/// A text of the header, which is terminated only when it is shorter than its field.
std::wstring textOf(std::span<const char> field) {
    return toWide(std::string(field.begin(), std::ranges::find(field, '\0')));
}

/// Empty for a field that was never filled in, which does not start with an ASCII character, and for a definition with
/// a path in it: PROJ would open the file that "+init=/some/pipe:a" names, and could wait there for ever.
std::wstring coordinateSystemOf(const OctreeFileHeader& header) {
    const std::wstring name = VqString(textOf(header.coordinateSystem)).trim().wide();
    const bool filledIn = static_cast<signed char>(header.coordinateSystem.front()) >= 0;
    const bool namesFile = name.find(L'=') != std::wstring::npos && name.find_first_of(L"/\\") != std::wstring::npos;
    return filledIn && !namesFile ? name : std::wstring();
}

VqCode openAndJudge(const std::wstring& path, OctreeFileHeader& header) {
    VqMemoryMapFile file(path);
    file.createFileHandleOnlyRead();
    return ScanFile::readAndJudgeHeader(file, header);
}

} // namespace

VqCode VoxelTreeRunTime::loadFromMedium(const std::wstring& path) try {
    if (!VqFileSystem::exists(path))
        return VqCode::Failure;
    if (!FlagJournal::playBack(path)) // What a flag pass that did not end wrote would show a part of a deletion.
        return VqCode::FileNotAccessible;
    const VqCode verdict = readFileHeader(path);
    relateToProjectFile(path);
    if (!isLoadable(verdict))
        return verdict;

    dropBlocks();
    VqMemoryMapFile file(path);
    if (!file.createFileHandleOnlyRead() || !parseVoxelData(file))
        return VqCode::FileContentUnusable;
    setNodeName(VqFileSystem::basename(path));
    m_mirrorBallTexturePath = VqFileSystem::replaceExtension(path, L".llt");

    // A scan does without any of the other chunks when it is missing or damaged.
    parseUmbrellaOctreeData(file);
    parseOtherData(file);
    if (m_engineState && !EngineLinks::isLightWeight(m_engineState)) {
        checkSegmentInfo();
        if (m_hasSegmentInfo)
            parseSegmentData(file);
    }
    m_timeStampsAreShort = hasTimeStamp() && !parseTimeStampData(file);

    // Building twice leaves the node's stored inverse that of this very placement.
    buildTransform();
    updateAll();
    getAnalyticsInstance()->recordScanLoad(m_id, getTransformedBounds(), getTotalAmountOfPoints());
    m_awaitsReload = false;
    return verdict;
} catch (const std::bad_alloc&) {
    return VqCode::Failure;
}

VqCode VoxelTreeRunTime::reloadScan() {
    dropBlocks();
    m_previewImage = std::vector<unsigned char>();
    setOccluderData(nullptr, -1);
    const VqCode verdict = loadFromMedium(std::wstring(m_fileName));
    if (!isLoadable(verdict))
        dropBlocks(); // A part of the blocks would show a part of the scan as if it were all of it.
    return verdict;
}

void VoxelTreeRunTime::dropBlocks() {
    m_umbrellaRoot.reset();
    m_blockList.clear();
    m_blocks.clear();
    setHasPeristentDeletedPts(false);
    m_timeStampsAreShort = m_hasSegmentInfo = m_segmentInfoChecked = false;
    m_segmentCount = 0;
    resetTraversal();
}

void VoxelTreeRunTime::relateToProjectFile(const std::wstring& path) {
    const std::wstring projectFile = EngineLinks::projectFile(m_engineState);
    if (projectFile.empty())
        return;
    setProjectDirectory(projectFile);
    m_relativeFileName = VqFileSystem::makeRelative(projectFile, path, true);
}

VqCode VoxelTreeRunTime::checkFileFormat(const std::wstring& path) const {
    return openAndJudge(path, *std::make_unique<OctreeFileHeader>());
}

VqCode VoxelTreeRunTime::checkVqSFileHeader(VqMemoryMapFile& file, OctreeFileHeader& header) {
    const bool isScanFile = file.createFileHandleOnlyRead() && ScanFile::readHeader(file, header);
    return isScanFile ? VqCode::Success : VqCode::NotAScanFile;
}

VqCode VoxelTreeRunTime::readFileHeader(const std::wstring& path, std::uint32_t* checksum) {
    const auto header = std::make_unique<OctreeFileHeader>();
    const VqCode verdict = openAndJudge(path, *header);
    if (!isLoadable(verdict))
        return verdict;
    if (checksum) {
        VqChecksum crc;
        crc.writeBytes(header.get(), sizeof *header);
        *checksum = crc.value();
    }

    m_fileName = path;
    adoptHeader(*header);
    if (header->chunkCount > OctreeFileHeader::maxChunks)
        return VqCode::FileContentUnusable;
    m_chunkTable = header->chunkTable();
    return verdict;
}

void VoxelTreeRunTime::adoptHeader(const OctreeFileHeader& header) {
    if (m_useFileHeaderTransform) {
        m_position = header.translation;
        m_rotation = header.rotation;
        m_scale = header.scale;
    }
    m_originalTranslation = m_position;
    m_originalRotation = m_rotation;
    m_originalScale = m_scale;
    m_bounds = header.bounds;
    m_svoBounds = header.svoBounds;

    m_octreeFlags = header.octreeFlags;
    m_provider = header.provider;
    m_statedPointCount = header.pointCount;
    m_hasRGB = header.hasRGB != 0;
    m_hasNormals = header.hasNormals != 0;
    m_hasIntensity = header.hasIntensity != 0;

    m_id = textOf(header.scanId);
    m_id.resize(header.scanId.size());
    setOriginalCoordinateSystem(coordinateSystemOf(header));
}

bool VoxelTreeRunTime::getFileChunk(ChunkId id, OctreeFileChunk& chunk) const {
    const auto found = findChunk(id);
    chunk = found.value_or(chunk);
    return found.has_value();
}

bool VoxelTreeRunTime::hasTimeStamp() const {
    return (m_octreeFlags & OctreeFileHeader::timeStampFlag) && findChunk(ChunkId::TimeStamps) && !m_timeStampsAreShort;
}

void VoxelTreeRunTime::checkSegmentInfo() const {
    const std::scoped_lock lock(m_segmentCheckMutex);
    if (std::exchange(m_segmentInfoChecked, true))
        return;
    const auto info = findChunk(ChunkId::SegmentInfo);
    const auto data = findChunk(ChunkId::SegmentData);
    VqMemoryMapFile file(m_fileName);
    m_hasSegmentInfo = info && data && file.createFileHandleOnlyRead() && ScanFile::readSegmentCount(file, *info) &&
                       ScanFile::locateSideValues(file, *data, getTotalAmountOfPoints(), sizeof(std::uint16_t));
}

bool VoxelTreeRunTime::parseVoxelData(const VqMemoryMapFile& file) {
    std::vector<ScanFile::StoredBlock> stored;
    const bool sound = ScanFile::readBlocks(file, m_chunkTable, stored);
    m_blocks.reserve(stored.size());
    m_blockList.reserve(stored.size());
    for (const auto& [record, offsets] : stored) {
        m_blocks.push_back(std::make_unique<VoxelContainer>(this, getAmountOfVoxelContainers(), record, offsets));
        m_blockList.push_back(m_blocks.back().get());
    }
    return sound;
}

bool VoxelTreeRunTime::parseOtherData(const VqMemoryMapFile& file) {
    const auto chunk = findChunk(ChunkId::OtherInfo);
    return chunk && ScanFile::readOtherInfo(file, *chunk, m_otherInfo);
}

bool VoxelTreeRunTime::parseSegmentData(const VqMemoryMapFile& file) {
    const auto leadingNumber =
        locateSideValues(file, ChunkId::SegmentData, &BlockOffsets::segmentIds, sizeof(std::uint16_t));
    m_segmentCount = leadingNumber.value_or(0);
    return leadingNumber.has_value();
}

bool VoxelTreeRunTime::parseTimeStampData(const VqMemoryMapFile& file) {
    return locateSideValues(file, ChunkId::TimeStamps, &BlockOffsets::timeStamps, sizeof(double)).has_value();
}

std::optional<std::uint32_t> VoxelTreeRunTime::locateSideValues(const VqMemoryMapFile& file, ChunkId id,
                                                                std::uint64_t BlockOffsets::*field,
                                                                std::uint64_t valueSize) {
    const auto chunk = findChunk(id);
    const auto values =
        chunk ? ScanFile::locateSideValues(file, *chunk, getTotalAmountOfPoints(), valueSize) : std::nullopt;
    if (!values)
        return std::nullopt;
    std::uint64_t offset = values->firstValueOffset;
    for (VoxelContainer* block : m_blockList) {
        block->m_offsets.*field = offset;
        offset += valueSize * block->getPointCount();
    }
    return values->leadingNumber;
}

} // namespace Calvenor::Vistrane::Engine
