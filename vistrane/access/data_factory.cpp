/*
 * Answers a host's queries for points or for their number. The other overloads turn their option
 * into a DataFactoryDetailOption, which is checked, matched with a data handle by density type and
 * then fetched or counted through that handle. Filters made on the way are locals that the query
 * only points to, so they have to live until the nested call returns. The caller's result is
 * written last, and memory failures become a return value at every public query.
 */
#include <vistrane/access/data_factory.h>

#include <vistrane/access/query/density_handles.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/filter/geometry_volume_factory.h>
#include <vistrane/filter/point_cloud_spatial_filter.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/bytes/resource_failure.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace Calvenor::Vistrane::Engine {

namespace {

using enum PointDensityControlType;

constexpr double selectionPercentage = 99.0;
constexpr std::uint64_t scanSampleAmount = 225'000;
constexpr double segmentSpacing = 0.05;

/// What a query answers when memory runs out on the way, or a size is more than a container can hold: `OutOfMemory`,
/// with its result left alone, which it sets only once everything is made.
template <class Query>
VqCode answeredWithinMemory(Query query) {
    // Both handlers are empty on purpose: they fall through to the return below, while any other
    // exception passes on to the caller.
    try {
        return query();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return VqCode::OutOfMemory;
}

// Keeps null scans away from the handles. One null among many fails the whole query, but an empty
// list of scans passes.
VqCode check(const DataFactoryDetailOption& query) {
    if (!isSupportedSource(query.source))
        return VqCode::UnsupportedOption;
    return std::ranges::count(query.scans, nullptr) == 0 ? VqCode::Success : VqCode::Failure;
}

/// Null for an unknown density type.
std::unique_ptr<GenericDataHandle> makeHandle(const DataFactoryDetailOption& query,
                                              const PointCloudLoadOperator& loader) {
    const PreparedFiles* const noFiles = nullptr;
    // A value outside the enum matches no case and reaches the null below. Fetching then answers
    // unknownDensityType, and counting gives 0.
    switch (query.densityType) {
    case DENSITY_POINT_PRECISION:
        return std::make_unique<GenericAverageDistanceDataHandle>(
            query.scans, query.controller.spacing, noFiles, query.spatialFilter, query.attributeFilter,
            query.maxPointAmount, query.require, query.source, query.segmentFilter, loader);
    case DENSITY_POINT_PERCENTAGE:
        return std::make_unique<GenericAmountPercentageDataHandle>(
            query.scans, noFiles, query.controller.percentage, query.spatialFilter, query.attributeFilter,
            query.maxPointAmount, query.require, query.source, query.segmentFilter, loader);
    // This handle takes a single limit, so the smaller of the two counts: an amount of 500 with a
    // maximum of 200 asks for 200.
    case DENSITY_POINT_AMOUNT_LIMITATION:
        return std::make_unique<GenericAmountLimitationDataHandle>(
            query.scans, noFiles, std::min(query.controller.amount, query.maxPointAmount), query.spatialFilter,
            query.attributeFilter, query.require, query.source, query.segmentFilter, loader);
    case DENSITY_VOXEL_LOD_CALC:
        return std::make_unique<GenerciLODCalcDataHandle>(
            query.scans, noFiles, query.controller.calculator, query.spatialFilter, query.attributeFilter,
            query.maxPointAmount, query.require, query.source, query.segmentFilter, loader);
    }
    return nullptr;
}

RequireType shadingAttributes() {
    RequireType require;
    require.setIfReqNormal(true);
    require.setIfReqColor(true);
    require.setIfReqIntensity(true);
    return require;
}

VqCode fetchSelectionPoints(VqIPointCloudData*& out, const VqEngineState& engine) {
    // Only the last tool of the list is used. An empty list, a null tool or a shape that gives no
    // volume ends in Failure before any scan is looked at.
    const auto tools = engine.getPointSelectionManager()->getPointTempSelectionManager()->getSelectionList();
    GeometryVolumeFilter* made = nullptr;
    if (tools.empty() || !tools.back() ||
        GeometryVolumeFilterFactory::generateGeoVolFilter(*tools.back(), GeoVolumeType::Add, made) != VqCode::Success)
        return VqCode::Failure;
    // Takes ownership of the raw filter at once, so that it is freed on every way out. The wrapper
    // below is built on it and must be destroyed first, which the order of declaration ensures.
    const OwnedFilter<GeometryVolumeFilter> volume(made);
    const PointCloudSpatialFilter filter(*volume);

    DataFactoryDetailOption query{.spatialFilter = &filter,
                                  .densityType = DENSITY_POINT_PERCENTAGE,
                                  .controller = {.percentage = selectionPercentage},
                                  .require = shadingAttributes(),
                                  .sequential = true};
    const PointCloudProject& project = *engine.getPointCloudProject();
    for (int index = 0; index < project.getAmountOfScans(); ++index)
        query.scans.push_back(project.getScanAt(index));
    return PointCloudDataFactory::generatePointCloudData(out, query);
}

VqCode fetchScanSample(VqIPointCloudData*& out, const VoxelTreeRunTime& scan) {
    // The same number is given as amount and as maximum, since makeHandle takes the smaller one
    // and a lower maximum would cut the sample.
    const DataFactoryDetailOption query{.scans = {&scan},
                                        .densityType = DENSITY_POINT_AMOUNT_LIMITATION,
                                        .controller = {.amount = scanSampleAmount},
                                        .maxPointAmount = scanSampleAmount};
    return PointCloudDataFactory::generatePointCloudData(out, query);
}

VqCode fetchSegmentPoints(VqIPointCloudData*& out, const VoxelTreeRunTime& scan, const VqVector3d& point) {
    std::optional<int> segmentId;
    if (const VqCode code = SegmentIdCalc::findSegmentAt(scan, point, segmentId); code != VqCode::Success)
        return code;
    // A search can succeed without finding a segment. The query still runs then, with noSegment as
    // the id to filter by.
    const PointCloudSegmentFilter filter(segmentId.value_or(PointCloudSegmentFilter::noSegment), &scan);

    DataFactoryDetailOption query{.scans = {&scan},
                                  .segmentFilter = &filter,
                                  .densityType = DENSITY_POINT_PRECISION,
                                  .controller = {.spacing = segmentSpacing},
                                  .require = shadingAttributes()};
    query.require.setIfReqLidarClassification(true);
    query.require.setIfReqSegment(true);
    return PointCloudDataFactory::generatePointCloudData(out, query);
}

} // namespace

VqCode PointCloudDataFactory::generatePointCloudData(VqIPointCloudData*& out, const DataFactoryDetailOption& option) {
    return answeredWithinMemory([&] {
        if (const VqCode code = check(option); code != VqCode::Success)
            return code;
        // Declared before the handle that is built with it, so that it is destroyed after it.
        const PointCloudLoadOperator loader;
        const auto handle = makeHandle(option, loader);
        if (!handle)
            return unknownDensityType;

        // The new object stays owned here until the fetch succeeds. On an error code or an
        // exception it is deleted with whatever it has received, and out keeps its old value.
        auto data = std::make_unique<EnginePointCloudData>();
        // The last argument is the reverse of the option: a sequential query passes false.
        const VqCode code = PointCloudDataFetchHelper::fetchPoints(*handle, *data, !option.sequential);
        if (code == VqCode::Success)
            out = data.release();
        return code;
    });
}

VqCode PointCloudDataFactory::generatePointCloudData(VqIPointCloudData*& out, const DataFactoryOption& option) {
    // This outer guard is needed although the inner overload has its own: copying the option's
    // query allocates before that one begins.
    return answeredWithinMemory(
        [&] { return option.m_isSet ? generatePointCloudData(out, optionToDetailOption(option)) : VqCode::Failure; });
}

VqCode PointCloudDataFactory::generatePointCloudData(VqIPointCloudData*& out, const DataFactorySegmentOption& option) {
    return answeredWithinMemory([&] {
        if (!option.m_isSet)
            return VqCode::Failure;
        DataFactoryDetailOption query = optionToDetailOption(option);
        // Works on a copy, because the option is const and the bounding box is fetched anew for
        // each query. The query points to the copy, which lives until the nested call has
        // returned.
        std::optional<PointCloudSegmentFilter> filter = option.m_segmentFilter;
        if (filter) {
            filter->getSegmentBoundingBoxFromIO(); // The scan may have moved since the option was set.
            query.segmentFilter = &*filter;
        }
        return generatePointCloudData(out, query);
    });
}

VqCode PointCloudDataFactory::generatePointCloudData(VqIPointCloudData*& out,
                                                     const DataFactoryDescriptionOption& option) {
    return answeredWithinMemory([&] {
        if (!option.engineState)
            return VqCode::Failure;
        // The index matters only to the two types that work on one scan. A selection query covers
        // the whole project, so it goes ahead even if this lookup gives null.
        const VoxelTreeRunTime* scan = option.engineState->getPointCloudProject()->getScanAt(option.scanIndex);
        switch (option.type) {
        case DataFactoryDescriptionOption::Type::SelectionPoints:
            return fetchSelectionPoints(out, *option.engineState);
        case DataFactoryDescriptionOption::Type::ScanSample:
            return scan ? fetchScanSample(out, *scan) : VqCode::Failure;
        case DataFactoryDescriptionOption::Type::SegmentPoints:
            return scan ? fetchSegmentPoints(out, *scan, option.worldPoint) : VqCode::Failure;
        }
        // Reached only by a type value outside the enum.
        return VqCode::Failure;
    });
}

// A count that runs out of memory answers false, as one that could not fetch does.
bool PointCloudDataFactory::getPointDataCount(const DataFactoryDetailOption& option, std::uint64_t& count) {
    return ranWithinResources([&] {
        if (check(option) != VqCode::Success)
            return false;
        const PointCloudLoadOperator loader;
        const auto handle = makeHandle(option, loader);
        // The count comes back as a plain number, so a failure shows only in getResult, which must
        // be asked afterwards. Until then the number stays in a local and the caller's count is
        // untouched.
        const std::uint64_t counted = handle ? handle->implementGetPointCount(option.approximate) : 0;
        if (handle && handle->getResult() != VqCode::Success)
            return false;
        count = counted;
        return true;
    });
}

bool PointCloudDataFactory::getPointDataCount(const DataFactoryOption& option, std::uint64_t& count) {
    return ranWithinResources([&] { return option.m_isSet && getPointDataCount(optionToDetailOption(option), count); });
}

bool PointCloudDataFactory::getApproximatePointDataCount(const DataFactoryOption& option, std::uint64_t& count) {
    return ranWithinResources([&] {
        // The query is a copy, so the approximate flag set on it does not stick to the host's
        // option.
        DataFactoryDetailOption query = optionToDetailOption(option);
        query.approximate = true;
        return option.m_isSet && getPointDataCount(query, count);
    });
}

void PointCloudDataFactory::destroyPointCloudData(VqIPointCloudData* data) {
    // Matches the make_unique in generatePointCloudData, whose object was released to the caller.
    delete data;
}

} // namespace Calvenor::Vistrane::Engine
