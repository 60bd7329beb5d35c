/*
 * Turns the raw header and block records of a scan file into values that can be checked: the slot
 * table, the version verdict and the totals of a block's level tables. A caller takes the slots
 * from `chunkTable`, picks one with `findChunk`, and learns from `storedSize` how many bytes it
 * really occupies. The `testData` methods fill nodes with random values.
 */
#include <vistrane/voxel/file/block_records.h>
#include <vistrane/voxel/file/node_records.h>
#include <vistrane/voxel/file/octree_file_header.h>
#include <vistrane/voxel/file/scan_info.h>

#include <vistrane/platform/math/math.h>

#include <algorithm>
#include <numeric>

namespace Calvenor::Vistrane::Engine {

namespace {

constexpr std::uint32_t currentMajorVersion = 3;
constexpr std::uint32_t currentMinorVersion = 2;

bool isLegacyFileFormat(std::uint32_t major, std::uint32_t minor) {
    return major == currentMajorVersion && minor == 1;
}

std::uint64_t sum(const LevelTable& table) {
    // The 64-bit start value makes every addition 64-bit, so large level counts do not wrap.
    return std::accumulate(table.begin(), table.end(), std::uint64_t{0});
}

} // namespace

std::uint64_t OctreeFileChunk::storedSize() const {
    // The slot of a ScanInfo chunk leaves out the nine i32 text lengths, 9 * 4 = 36 bytes, so they
    // are added here. The size is capped first: one near the 64-bit limit gives UINT64_MAX instead
    // of wrapping to a small number.
    const std::uint64_t unrecorded = id == ChunkId::ScanInfo ? ScanInfo::textCount * sizeof(std::int32_t) : 0;
    return std::min(size, UINT64_MAX - unrecorded) + unrecorded;
}

std::optional<OctreeFileChunk> findChunk(std::span<const OctreeFileChunk> table, ChunkId id) {
    // With two slots of one id the earlier one wins.
    const auto slot = std::ranges::find(table, id, &OctreeFileChunk::id);
    return slot != table.end() ? std::optional(*slot) : std::nullopt;
}

StoredBox::StoredBox(const VqBox& box) : minimum(box.getMin()), maximum(box.getMax()) {}

StoredBox::operator VqBox() const {
    return {VqVector3d(minimum), VqVector3d(maximum)};
}

std::vector<OctreeFileChunk> OctreeFileHeader::chunkTable() const {
    // The stored count is capped, so a damaged header cannot make the copy run past the slots.
    std::vector<OctreeFileChunk> table(std::min(std::uint32_t{chunkCount}, maxChunks));
    std::copy_n(chunkSlots.begin(), std::span(table).size_bytes(), std::as_writable_bytes(std::span(table)).begin());
    return table;
}

VqCode OctreeFileHeader::judgeVersion() const {
    if (majorVersion > currentMajorVersion)
        return VqCode::NewerMajorVersion;
    // For example, 3.1 ends here, 3.2 gives Success and 2.2 falls through to
    // UnsupportedOlderVersion.
    if (isLegacyFileFormat(majorVersion, minorVersion))
        return VqCode::OlderMinorVersion;
    const bool current = majorVersion == currentMajorVersion && minorVersion == currentMinorVersion;
    return current ? VqCode::Success : VqCode::UnsupportedOlderVersion;
}

std::uint64_t OctreeLeafSaveData::storedNodeWords() const {
    // Leaves count here as well: they have a node word in addition to their leaf record.
    return sum(innerNodes) + sum(leafNodes);
}

std::uint64_t OctreeLeafSaveData::storedLeaves() const {
    return sum(leafNodes);
}

void VoxelLeafNode::testData() {
    const auto offset = [] { return static_cast<float>(VqMath::random(1, 100'000)); };
    const auto highByte = [] { return static_cast<unsigned char>(VqMath::random(128, 255)); };
    setRawOffsetFromBoundingBox({offset(), offset(), offset()});
    setNormal(static_cast<std::uint16_t>(VqMath::random(0, int{Normal::maximum})));
    setRGBA({highByte(), highByte(), highByte(), highByte()});
    setLidarClassification(highByte());
}

void VoxelInteriorNode::testData() {
    setIndexToChild(VqMath::random(1, 512'000));
    setChildInfo(VqMath::random(0, 255));
    setLeafInfo(VqMath::random(0, 1));
}

} // namespace Calvenor::Vistrane::Engine
