#pragma once

// Reading a block's records and their side values from its scan file. Everything here is safe on many threads at
// once, also with one file. A file that is not open gives `FileNotAccessible`, one that ends too soon
// `FileContentUnusable`.

#include <vistrane/platform/code.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/voxel/file/node_records.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;
class VoxelTreeRunTime;

/// A scan's file for one run of reads: the `prepared` one, which is not owned, or else one that is opened here.
class ScanFileReading {
public:
    explicit ScanFileReading(const VoxelTreeRunTime& scan, VqMemoryMapFile* prepared = nullptr);
    ScanFileReading(const ScanFileReading&) = delete;
    ScanFileReading& operator=(const ScanFileReading&) = delete;

    /// Read nothing unless this is `Success`. A file that was rebuilt or replaced after the scan was loaded gives
    /// `FileContentUnusable`, since the blocks' offsets would lead to other bytes.
    VqCode code() const { return m_code; }
    VqMemoryMapFile& file() { return m_file; }

private:
    VqMemoryMapFile m_own;
    VqMemoryMapFile& m_file;
    VqCode m_code = VqCode::Success;
};

/// Every record that a query reads passes through here.
class PointCloudLoadOperator {
public:
    virtual ~PointCloudLoadOperator() = default;

    /// Replaces `out` with the block's first `count` records. A null `file` makes the call open the scan's file.
    /// `out` is left alone on failure, and when `count` is not above 0.
    virtual VqCode loadRawPoints(const VoxelContainer* block, int count, VqMemoryMapFile* file,
                                 std::vector<VoxelLeafNode>& out) const;
};

/// Whether the block knows where its segment ids lie. It does not when its scan was loaded into a light-weight
/// project or without an engine state, whatever the file holds.
bool hasSegmentIds(const VoxelContainer& block);

/// The values of the block's first `count` points. A block that has none gives segment 65535, or time 0.
VqCode readSegmentIds(const VoxelContainer& block, std::size_t count, const VqMemoryMapFile& file,
                      std::vector<std::uint16_t>& ids);
VqCode readTimeStamps(const VoxelContainer& block, std::size_t count, const VqMemoryMapFile& file,
                      std::vector<double>& times);

} // namespace Calvenor::Vistrane::Engine

namespace Calvenor::Vistrane::Data {

class VqDataAccessUtilities {
public:
    /// Makes `file` the scan's file, open for reading. One that already bears the scan's file name is kept as it is.
    /// False for a null scan, and, with `file` left empty, when the file does not open.
    static bool checkScanFile(std::unique_ptr<VqMemoryMapFile>& file, const Engine::VoxelTreeRunTime* scan);
};

} // namespace Calvenor::Vistrane::Data
