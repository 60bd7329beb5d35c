#pragma once

// A structured scan is cut into segments: its file has a segment id for each point and a record for each segment.

#include <vistrane/platform/code.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/math/box.h>

#include <cstdint>
#include <optional>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;
class VoxelTreeRunTime;

struct SegmentInfo {
    VqBox2D imageBox; ///< In the range image; stored as floats.
    VqBox box;        ///< Stored in scan coordinates.
    std::uint8_t flag = 0;

    static std::uint64_t getSerializedSize();
    /// Both work at the file pointer. A failed read gives a record with empty boxes.
    static bool serialize(const SegmentInfo& info, VqMemoryMapFile& file);
    static SegmentInfo deserialize(VqMemoryMapFile& file);
};

/// Finds the segment that most loaded points near a position belong to; of equals, the one with the lowest id. Near is
/// within a fifth of the width of the scan's smallest block. A search waits for blocks that are being loaded.
class SegmentIdCalc {
public:
    /// The only two answers of `calculateSegmentIdFromWorldCoord`. Neither is `VqCode::Success`.
    static constexpr VqCode found{1};
    static constexpr VqCode notFound{0};

    /// Sets `id` only when it answers `found`.
    static VqCode calculateSegmentIdFromWorldCoord(const VoxelTreeRunTime* scan, const VqVector3d& point, int& id);
    /// The same with the usual codes, which tell a file that cannot be read from a place without points.
    static VqCode findSegmentAt(const VoxelTreeRunTime& scan, const VqVector3d& point, std::optional<int>& id);
};

/// Restricts a query to one segment. It holds nothing when its id is negative, or is beyond the scan's records.
class PointCloudSegmentFilter {
public:
    /// Not the order of `FilterResult`.
    enum class SegmentFilterResult : std::uint32_t { Inside = 0, Intersects = 1, Outside = 2 };

    static constexpr int noSegment = -1;

    /// Both read the segment's box from the file of `scan`, which is not owned.
    PointCloudSegmentFilter(int segmentId, const VoxelTreeRunTime* scan);
    /// The segment that `SegmentIdCalc` finds at the point, or else `noSegment`.
    PointCloudSegmentFilter(const VqVector3d& worldPoint, const VoxelTreeRunTime* scan);

    /// Never `Inside`. Without a known box, any block may hold points of the segment.
    SegmentFilterResult checkVoxel(const VoxelContainer* block) const;
    bool checkPoint(int pointSegmentId) const { return !holdsNothing() && pointSegmentId == m_segmentId; }

    int getSegmentId() const { return m_segmentId; }
    bool isBoxKnown() const { return m_boxKnown; }
    /// Carried through the scan's transform as that was when the box was read.
    VqBox getSegmentBoundingBox() const { return m_box; }

    /// Reads the box again, as is needed after the scan has moved.
    void getSegmentBoundingBoxFromIO();
    /// Reads the whole record, with its box carried through the scan's transform. False, with `info` untouched and the
    /// box no longer known, when there is none or it cannot be read.
    bool getSegmentInfoFromIO(SegmentInfo& info);

private:
    bool holdsNothing() const { return m_segmentId < 0 || m_beyondRecords; }

    int m_segmentId;
    const VoxelTreeRunTime* m_scan;
    VqBox m_box;
    bool m_boxKnown = false;
    bool m_beyondRecords = false;
};

} // namespace Calvenor::Vistrane::Engine
