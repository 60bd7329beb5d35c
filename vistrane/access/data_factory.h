#pragma once

#include <vistrane/access/factory_options.h>
#include <vistrane/platform/api/point_cloud_data.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// Hands a host the points of its scans, filtered and thinned:
///
///     DataFactoryDetailOption query{.scans = {scan}, .controller = {.spacing = 0.01}};
///     query.require.setIfReqColor(true);
///     VqIPointCloudData* data = nullptr;
///     if (PointCloudDataFactory::generatePointCloudData(data, query) == VqCode::Success)
///         use(data->GetPoints(), data->GetColors());
///     PointCloudDataFactory::destroyPointCloudData(data);
///
/// **A query knows nothing of editing.** It delivers deleted and clipped points and those of hidden regions like any
/// others; `VoxelTreeRunTime::beginPointDataTraversal` gives only what is shown. **Nor does it reproject.** Filters
/// see, and a query from disk delivers, each position where its scan's transform puts it. Only points from memory lie
/// in the target coordinate system that they were loaded for.
///
/// Points come in the order of scans, blocks and records, and thinning keeps the front of each block. Normals are of
/// unit length and turned with their scan. Where only some scans have an attribute, the others give normal (0, 0, 1),
/// or (0, 0, 0) from memory, segment 65535, and 0 for the rest. Points from memory have no primitive class, and
/// those that were loaded while the viewport showed segments have their segments' colours.
///
/// A call returns when it is done. It may run beside streaming and beside other queries, but its scans and filters
/// must not be changed meanwhile.
class PointCloudDataFactory {
public:
    /// The answer to a density type that does not exist.
    static constexpr VqCode unknownDensityType{-1};

    /// On `Success`, `out` receives a new object for `destroyPointCloudData`. It is left alone on any other code:
    ///
    ///     Failure              an option that is not set, a null scan, a description that names nothing
    ///     UnsupportedOption    the source `MEMORY_FIRST`
    ///     OutOfMemory          at any allocation, and for more than 2^32 - 1 points
    ///     FileNotAccessible    a scan file that is needed does not open
    ///     FileContentUnusable  it ends too soon, or was rebuilt or replaced and its scan is not reloaded yet
    static VqCode generatePointCloudData(VqIPointCloudData*& out, const DataFactoryDetailOption& option);
    static VqCode generatePointCloudData(VqIPointCloudData*& out, const DataFactoryOption& option);
    static VqCode generatePointCloudData(VqIPointCloudData*& out, const DataFactorySegmentOption& option);
    static VqCode generatePointCloudData(VqIPointCloudData*& out, const DataFactoryDescriptionOption& option);

    /// How many points the query aims at. That is exact for an unthinned query from disk; from memory it includes the
    /// levels that are not loaded yet. Only the blocks that cross a filter are read. False, with `count` untouched,
    /// where fetching would fail or memory runs out; an unknown density type counts 0.
    static bool getPointDataCount(const DataFactoryDetailOption& option, std::uint64_t& count);
    static bool getPointDataCount(const DataFactoryOption& option, std::uint64_t& count);
    /// Reads less: see `DataFactoryDetailOption::approximate`.
    static bool getApproximatePointDataCount(const DataFactoryOption& option, std::uint64_t& count);

    /// Null is ignored.
    static void destroyPointCloudData(VqIPointCloudData* data);

private:
    /// The result borrows from `option`.
    static DataFactoryDetailOption optionToDetailOption(const DataFactoryOption& option) { return option.m_query; }
};

} // namespace Calvenor::Vistrane::Engine
