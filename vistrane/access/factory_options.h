#pragma once

// The four ways to describe a query to `PointCloudDataFactory`. No option owns its scans.

#include <vistrane/access/lod_calculators.h>
#include <vistrane/access/option_types.h>
#include <vistrane/access/segment_filter.h>
#include <vistrane/filter/attribute_filter.h>
#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/platform/code.h>
#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/voxel/require_type.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class VoxelTreeRunTime;
class VqEngineState;

/// A query in full. It borrows its filters, any of which may be null, and its calculator.
struct DataFactoryDetailOption {
    static constexpr std::uint64_t defaultMaxPointAmount = 1'000'000;

    std::vector<const VoxelTreeRunTime*> scans{};
    const EngineSpatialFilter* spatialFilter = nullptr;
    const IAttributeFilter* attributeFilter = nullptr;
    const PointCloudSegmentFilter* segmentFilter = nullptr;
    /// As it stands, a spacing of 0: every point, up to the maximum.
    PointDensityControlType densityType = PointDensityControlType::DENSITY_POINT_PRECISION;
    PointDensityController controller{};
    RequireType require{};
    /// More points than this are thinned to about this many. It is a target, not a strict bound.
    std::uint64_t maxPointAmount = defaultMaxPointAmount;
    PointSourceType source = PointSourceType::FROM_DISK;
    /// Copies the points on the calling thread alone. The result is the same.
    bool sequential = false;
    /// Lets a count estimate the fine levels of the blocks that cross a filter. Points are always fetched exactly.
    bool approximate = false;

    /// Sets every field but the segment filter, and checks nothing.
    VqCode setOption(const VoxelTreeRunTime* const* scans, int count, PointDensityControlType type,
                     PointDensityController controller, bool sequential, bool approximate,
                     const EngineSpatialFilter* spatialFilter, const IAttributeFilter* attributeFilter,
                     RequireType require, std::uint64_t maxAmount, PointSourceType source);
};

/// A host's usual option. It is set once, keeps copies of its filters and its calculator, and runs any number of
/// queries.
class DataFactoryOption {
public:
    DataFactoryOption() = default;
    virtual ~DataFactoryOption() = default;
    DataFactoryOption(const DataFactoryOption&) = delete;
    DataFactoryOption& operator=(const DataFactoryOption&) = delete;

    /// `Failure` when the option is set already and `UnsupportedOption` for `MEMORY_FIRST`; neither changes anything.
    /// With `dumpLog` it describes itself in the text file at `logPath`, and reports no failure to write that.
    VqCode setOption(const VoxelTreeRunTime* const* scans, int count, PointDensityControlType type,
                     PointDensityController controller, bool sequential, const VqSpatialFilter* spatialFilter,
                     const IAttributeFilter* attributeFilter, RequireType require, std::uint64_t maxAmount,
                     PointSourceType source, bool dumpLog = false, const wchar_t* logPath = nullptr);

private:
    friend class PointCloudDataFactory;

    void dumpFactoryOptionInfo(const wchar_t* path) const;

    bool m_isSet = false;
    DataFactoryDetailOption m_query; ///< Points to the copies below.
    OwnedFilter<ILODCalculator> m_calculator;
    OwnedFilter<EngineSpatialFilter> m_spatialFilter;
    OwnedFilter<IAttributeFilter> m_attributeFilter;
};

/// The same for one segment of one scan. A count takes no notice of the segment.
class DataFactorySegmentOption : public DataFactoryOption {
public:
    VqCode setOption(const VoxelTreeRunTime* scan, PointDensityControlType type, PointDensityController controller,
                     int segmentId, bool sequential, const VqSpatialFilter* spatialFilter,
                     const IAttributeFilter* attributeFilter, RequireType require, std::uint64_t maxAmount,
                     PointSourceType source, bool dumpLog = false, const wchar_t* logPath = nullptr);

private:
    friend class PointCloudDataFactory;

    std::optional<PointCloudSegmentFilter> m_segmentFilter;
};

/// One of three ready-made queries, all from the scan files.
struct DataFactoryDescriptionOption {
    enum class Type : std::uint32_t {
        /// 99 per cent of all scans' points in the volume of the temporary selection's last tool, up to a million,
        /// with normals, colours and intensities. A sphere or a multi-point tool has no such volume.
        SelectionPoints = 0,
        /// About 225,000 positions of one scan.
        ScanSample = 1,
        /// The segment of one scan at `worldPoint`, at a spacing of 0.05 and up to a million points, with normals,
        /// LiDAR classes, colours, intensities and segment ids. Empty when no loaded point is near.
        SegmentPoints = 2,
    };

    Type type = Type::SelectionPoints;
    const VqEngineState* engineState = nullptr;
    int scanIndex = 0; ///< In the engine's project.
    VqVector3d worldPoint{};
};

class DefaultFactoryOption {
public:
    /// The positions of one scan from its file, at a spacing of a thousandth of its diagonal.
    static DataFactoryDetailOption defaultDetailFatoryOption(const VoxelTreeRunTime* scan);
};

} // namespace Calvenor::Vistrane::Engine
