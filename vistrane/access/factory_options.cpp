/*
 * Gathers a host's query arguments into option objects for the point queries.
 * DataFactoryDetailOption only borrows what it points to, while DataFactoryOption owns its wrapped
 * spatial filter and its clones of the attribute filter and calculator, and aims its inner query
 * at them. The scans stay borrowed in both. DataFactorySegmentOption adds a segment filter to
 * that, and a readable summary can be written to a log.
 */
#include <vistrane/access/factory_options.h>

#include <vistrane/filter/point_cloud_spatial_filter.h>
#include <vistrane/platform/files/file_system.h>

#include <algorithm>
#include <fstream>
#include <locale>
#include <ostream>

namespace Calvenor::Vistrane::Engine {

namespace {

using enum PointDensityControlType;

void logDensity(std::ostream& log, PointDensityControlType type, PointDensityController controller) {
    log << "PointDensityControlType: ";
    // Only the controller member that belongs to the type is read. A level calculation has no
    // number to print.
    switch (type) {
    case DENSITY_POINT_PRECISION:
        log << "DENSITY_POINT_PRECISION \nPRECISION: " << controller.spacing << '\n';
        break;
    case DENSITY_POINT_PERCENTAGE:
        log << "DENSITY_POINT_PERCENTAGE \nPERCENTAGE: " << controller.percentage << '\n';
        break;
    case DENSITY_POINT_AMOUNT_LIMITATION:
        log << "DENSITY_POINT_AMOUNT_LIMITATION \nPOINTAMOUNT: " << controller.amount << '\n';
        break;
    case DENSITY_VOXEL_LOD_CALC:
        log << "DENSITY_VOXEL_LOD_CALC \n";
        break;
    }
}

} // namespace

// Replaces all fields at once. The segment filter has no parameter here, so its present value is
// read and carried over before the assignment takes place. A null array or a negative count gives
// an empty list: with scans null and count 3, the range runs from null to null and holds nothing.
VqCode DataFactoryDetailOption::setOption(const VoxelTreeRunTime* const* scans, int count, PointDensityControlType type,
                                          PointDensityController controller, bool sequential, bool approximate,
                                          const EngineSpatialFilter* spatialFilter,
                                          const IAttributeFilter* attributeFilter, RequireType require,
                                          std::uint64_t maxAmount, PointSourceType source) {
    *this = {.scans = {scans, scans + (scans ? std::max(count, 0) : 0)},
             .spatialFilter = spatialFilter,
             .attributeFilter = attributeFilter,
             .segmentFilter = segmentFilter,
             .densityType = type,
             .controller = controller,
             .require = require,
             .maxPointAmount = maxAmount,
             .source = source,
             .sequential = sequential,
             .approximate = approximate};
    return VqCode::Success;
}

VqCode DataFactoryOption::setOption(const VoxelTreeRunTime* const* scans, int count, PointDensityControlType type,
                                    PointDensityController controller, bool sequential,
                                    const VqSpatialFilter* spatialFilter, const IAttributeFilter* attributeFilter,
                                    RequireType require, std::uint64_t maxAmount, PointSourceType source, bool dumpLog,
                                    const wchar_t* logPath) {
    // An option can be set only once, and a second call leaves the first query as it is. A refused
    // source returns before anything is stored, so the option may still be set afterwards.
    if (m_isSet)
        return VqCode::Failure;
    if (!isSupportedSource(source))
        return VqCode::UnsupportedOption;

    // Looks at the calculator only for the density type that uses it. The controller is a by-value
    // copy, so pointing it at the clone does not change the caller's. A null calculator stays
    // null.
    if (type == DENSITY_VOXEL_LOD_CALC && controller.calculator) {
        m_calculator.reset(controller.calculator->clone());
        controller.calculator = m_calculator.get();
    }
    m_spatialFilter.reset(spatialFilter ? new PointCloudSpatialFilter(*spatialFilter) : nullptr);
    m_attributeFilter.reset(attributeFilter ? attributeFilter->clone() : nullptr);
    // The pointers are taken from the members, so this has to follow the resets above. The
    // approximate flag is always false here; getApproximatePointDataCount turns it on in its own
    // copy.
    m_query.setOption(scans, count, type, controller, sequential, false, m_spatialFilter.get(), m_attributeFilter.get(),
                      require, maxAmount, source);
    // Set only after all copies are made: if one of them throws, the option still counts as not
    // set and no query will use it.
    m_isSet = true;
    if (dumpLog && logPath)
        dumpFactoryOptionInfo(logPath);
    return VqCode::Success;
}

void DataFactoryOption::dumpFactoryOptionInfo(const wchar_t* path) const {
    std::ofstream log(VqFileSystem::toNative(path));
    // The classic locale keeps the log the same on every machine, with a point in decimals and no
    // grouping, as in 0.05 and 225000.
    log.imbue(std::locale::classic());
    const auto answer = [&](const char* question, bool yes) { log << question << (yes ? "Yes \n" : "No \n"); };

    log << "PointCloudDataFactory: Log Factory Option Info! start!\n";
    log << "Number of scan files in current query: " << m_query.scans.size() << '\n';
    logDensity(log, m_query.densityType, m_query.controller);
    log << "MaximPointAmountLimitation: " << m_query.maxPointAmount << '\n';
    answer("Use Spatial Filter? ", m_spatialFilter != nullptr);
    answer("Use Attribute Filter? ", m_attributeFilter != nullptr);
    answer("Require Normal? ", m_query.require.getIfReqNormal());
    answer("Require Color? ", m_query.require.getIfReqColor());
    answer("Require Intensity? ", m_query.require.getIfReqIntensity());
    answer("Require Lidar Classification? ", m_query.require.getIfReqLidarClassification());
    answer("Require Primitive Classification? ", m_query.require.getIfReqPrimitiveClassification());
    answer("Require KNN info? ", false);
    // Two names are enough, since setOption has turned away any source that isSupportedSource
    // rejects.
    log << "Point source type:" << (m_query.source == PointSourceType::FROM_DISK ? "FROM_DISK" : "FROM_MEMORY_ONLY");
    log << "\nPointCloudDataFactory: Log Factory Option Info! end!\n";
}

VqCode DataFactorySegmentOption::setOption(const VoxelTreeRunTime* scan, PointDensityControlType type,
                                           PointDensityController controller, int segmentId, bool sequential,
                                           const VqSpatialFilter* spatialFilter,
                                           const IAttributeFilter* attributeFilter, RequireType require,
                                           std::uint64_t maxAmount, PointSourceType source, bool dumpLog,
                                           const wchar_t* logPath) {
    // The address of the parameter serves as an array of one scan. That is enough because the base
    // copies the pointer into its own list before returning.
    const VqCode code = DataFactoryOption::setOption(&scan, 1, type, controller, sequential, spatialFilter,
                                                     attributeFilter, require, maxAmount, source, dumpLog, logPath);
    // The filter is made only after success, so a refused second call keeps the segment that was
    // set first. It is not entered in the query here; generatePointCloudData adds a refreshed copy
    // for each call.
    if (code == VqCode::Success)
        m_segmentFilter.emplace(segmentId, scan);
    return code;
}

DataFactoryDetailOption DefaultFactoryOption::defaultDetailFatoryOption(const VoxelTreeRunTime* scan) {
    // Names only the scan and the density choice, and everything else keeps its default. The null
    // calculator goes on to the handle as it is.
    return {.scans = {scan}, .densityType = DENSITY_VOXEL_LOD_CALC, .controller = {.calculator = nullptr}};
}

} // namespace Calvenor::Vistrane::Engine
