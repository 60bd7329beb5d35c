#pragma once

// The records that pass between culling, streaming, drawing and picking.

#include <vistrane/platform/filters/filter_result.h>
#include <vistrane/platform/math/vector.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;

/// What one view wants of one block. The counts are prefixes of the block's points.
struct LodRecord {
    static constexpr int maxLevel = 31;

    std::uint8_t m_lod = 0;              ///< The wanted level, at most `maxLevel`; 0 wants nothing.
    std::uint32_t m_availablePoints = 0; ///< How many of the wanted points were in memory when the list was made.
    std::uint32_t m_deliveredPoints = 0; ///< How many `fillPointCloudBuffer` handed to the host. Picking tests these.
    std::uint32_t m_wantedPoints = 0;    ///< The block's point count at `m_lod`.

    bool operator==(const LodRecord&) const = default;
};

/// One block that some view sees: culling makes a list of these, and streaming, drawing and picking read it.
/// A list is stale once scans or views are added, removed or reordered.
struct ScanContainerID {
    int m_scanIndex = 0;
    int m_containerIndex = 0;
    std::vector<LodRecord> m_lodRecords;                ///< One for each view, in the order of the project's view list.
    FilterResult m_filterResult = FilterResult::Inside; ///< `Intersects` when part of the block is clipped away.

    /// The record of a view; null when the index is not one of a view that this entry knows.
    const LodRecord* findRecord(int viewIndex) const {
        return viewIndex >= 0 && viewIndex < std::ssize(m_lodRecords) ? &m_lodRecords[viewIndex] : nullptr;
    }
    LodRecord* findRecord(int viewIndex) { return const_cast<LodRecord*>(std::as_const(*this).findRecord(viewIndex)); }

    /// The record of a view, or one that wants nothing.
    LodRecord recordOrEmpty(int viewIndex) const {
        const LodRecord* record = findRecord(viewIndex);
        return record ? *record : LodRecord{};
    }

    bool operator==(const ScanContainerID&) const = default;
};

/// A scan that passed scan-level culling.
struct PointCloudInformation {
    int m_scanIndex = 0;
    int m_userValue = 0; ///< For the host; the engine neither sets nor reads it.
};

/// A point found under a pixel.
struct IntersectionPixelInformation {
    int m_x = -1; ///< Pixels from the left.
    int m_y = -1; ///< Pixels from the top.
    bool m_hit = false;
    double m_depth = 1.0; ///< 0 at the near plane, 1 at the far plane.
    int m_scanIndex = -1;
    int m_containerIndex = -1;
    int m_pointIndex = -1;             ///< Its place among the block's loaded points.
    VqVector3T<double> m_position;     ///< In the global frame.
    VqVector3T<double> m_normal;       ///< In the global frame, of unit length.
    VqVector4T<unsigned char> m_color; ///< Red, green, blue, intensity.

    void set(int x, int y, bool hit, double depth, int scan, int container, int point,
             const VqVector3T<double>& position, const VqVector3T<double>& normal,
             const VqVector4T<unsigned char>& color);
    /// Leaves the three indices as they are.
    void set(int x, int y, bool hit, double depth, const VqVector3T<double>& position, const VqVector3T<double>& normal,
             const VqVector4T<unsigned char>& color);
    void setIdInfo(int scan, int container, int point);
};

/// Names one loaded point.
struct PointIndexInfo {
    PointIndexInfo(int scan, int container, int point)
        : m_scanIndex(scan), m_containerIndex(container), m_pointIndex(point) {}

    int m_scanIndex;
    int m_containerIndex;
    int m_pointIndex;
};

/// A block and the list entry that asks for it. Owns neither.
struct VoxelLoadData {
    VoxelContainer* m_container = nullptr;
    ScanContainerID* m_request = nullptr;
};

/// Receives the loaded points from `PointCloudProject::fillPointCloudBuffer`, for a host that draws them itself.
///
/// A block's buffer mutex is held while the block is handed over, so do not call back into anything that takes it.
/// The first `count` points of the buffer may be read; what the manager leaves in `count` is recorded as delivered.
class PointManager {
public:
    /// Called first, with upper bounds on the points that follow.
    virtual void reservePoints(std::uint32_t lidarPoints, std::uint32_t terrestrialPoints) = 0;
    virtual void addLidarPoints(VoxelContainer* block, std::uint32_t& count, int scanIndex, int containerIndex) = 0;
    virtual void addTerrestrialPoints(VoxelContainer* block, std::uint32_t& count, int scanIndex,
                                      int containerIndex) = 0;

    virtual ~PointManager() = default;
};

} // namespace Calvenor::Vistrane::Engine
