/*
 * Turns the surviving blocks of a query into one result, with a buffer for the positions and one
 * for each gathered attribute. The answers, decided from the contributing scans, select the
 * buffers. The reservation then gives each block that can deliver points a range of indices, the
 * same in each buffer. A BlockWriter fills that range from the file or from loaded points and
 * notes how many points it wrote. Finally the ranges are moved together, since a block may write
 * less than was reserved. The order is fixed: answers, output position, reservation, appending.
 */
#include <vistrane/access/query/output_info.h>

#include <vistrane/access/placement.h>
#include <vistrane/platform/memory/huge_pages.h>
#include <vistrane/platform/threads/parallel.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

namespace Calvenor::Vistrane::Engine {

namespace {

using HasResult = VqIPointCloudData::HasResult;

// `Some` counts as gathered too, because the buffer then runs through the whole result and not
// just through the scans that have the attribute.
bool isGathered(HasResult answer) {
    return answer != HasResult::None;
}

template <class Has>
HasResult answerFor(bool requested, const QueryScans& scans, Has has) {
    // With no scans `none_of` is true and the answer is `None`, so `all_of`, which is true for an
    // empty range as well, is not reached. If two of three scans have colours, both tests are
    // false and the answer is `Some`.
    if (!requested || std::ranges::none_of(scans, has))
        return HasResult::None;
    return std::ranges::all_of(scans, has) ? HasResult::All : HasResult::Some;
}

bool deliversSegmentIds(const VoxelTreeRunTime* scan) {
    // The first block answers for the whole scan. It must exist, which holds here because only
    // scans with a surviving block are asked.
    return scan->hasSegmentInfo() && hasSegmentIds(*scan->getVoxelContainerAt(0));
}

/// How many records it takes for `wanted` to pass, or all that were tested.
std::size_t recordsHolding(std::size_t wanted, const std::vector<bool>& passes) {
    std::size_t index = 0;
    // Each pass adds one. For `wanted` 2 and passes 0, 1, 0, 1, 1 the loop ends with `index` 4, so
    // the first four records are enough. For `wanted` 5 it runs out at 5.
    for (std::size_t passed = 0; passed < wanted && index < passes.size(); ++index)
        passed += passes[index];
    return index;
}

} // namespace

/// Fills one block's stretch of the result, one attribute after the other.
class PointCloudDataOutputInfo::BlockWriter {
public:
    BlockWriter(const PointCloudDataOutputInfo& query, Stretch& stretch, VqMemoryMapFile& file)
        : m_query(query), m_out(*query.m_output), m_has(query.m_answers), m_stretch(stretch), m_block(*stretch.block),
          m_scan(*m_block.getTree()), m_file(file), m_intersection(query.intersectInfo(&m_block)),
          m_recordCount(m_intersection ? recordsHolding(stretch.reserved, m_intersection->passes) : stretch.reserved) {}

    VqCode appendPointsFromDisk() {
        // Positions kept by the intersection test spare the reading of records unless a gathered
        // attribute is held in them. If nothing is read, `records` stays empty, which does no
        // harm: only segment ids and time stamps are left to append, and these do not use it.
        const bool knowsPositions = m_intersection && m_intersection->positions.size() >= m_stretch.reserved;
        std::vector<VoxelLeafNode> records;
        if (!knowsPositions || gathersFromRecords())
            if (const VqCode code = readPassing(records); code != VqCode::Success)
                return code;
        if (knowsPositions)
            appendKeptPositions();
        else
            appendPositions(records);
        return appendPointAttr(records);
    }

    template <LoadedPoint Point>
    VqCode appendPointsFromMemory() {
        std::vector<Point> points = copyLoadedPoints<Point>();
        // Fewer points may be loaded now than at the reservation, say 300 of 500. The count is
        // lowered before the filtering, because segment ids and time stamps are read for this many
        // records and filtered in the same way. Taken afterwards, it would count only passing
        // points and the side values would no longer match them.
        m_recordCount = points.size();
        keepPassing(points);
        appendPositions(points);
        return appendPointAttr(points);
    }

private:
    template <class T>
    T* stretchOf(VqBuffer<T>& buffer) const {
        return buffer.data() + m_stretch.first;
    }

    // Segment ids and time stamps are left out, as they are read separately and are no reason to
    // load the records.
    bool gathersFromRecords() const {
        return isGathered(m_has.normal) || isGathered(m_has.color) || isGathered(m_has.intensity) ||
               isGathered(m_has.lidarClassification) || isGathered(m_has.primitiveClassification);
    }

    VqCode readPassing(std::vector<VoxelLeafNode>& records) const {
        const VqCode code =
            m_query.loadOperator().loadRawPoints(&m_block, static_cast<int>(m_recordCount), &m_file, records);
        if (code != VqCode::Success)
            return code;
        // From disk a short read is an error, whereas from memory a smaller number of points only
        // shortens the stretch.
        if (records.size() != m_recordCount)
            return VqCode::FileContentUnusable;
        keepPassing(records);
        return VqCode::Success;
    }

    /// A copy, so that drawing and streaming wait for the block only briefly.
    template <LoadedPoint Point>
    std::vector<Point> copyLoadedPoints() const {
        const std::scoped_lock lock(m_block.getBufferMutex());
        const auto loaded = m_block.points<Point>();
        return {loaded.begin(), loaded.begin() + std::min(loaded.size(), m_recordCount)};
    }

    /// `values` has one entry for each of the block's first records.
    template <class T>
    void keepPassing(std::vector<T>& values) const {
        // Compacts in place and keeps the order. `kept` never runs ahead of `index`, so no value
        // is overwritten before it is read. With passes 1, 0, 1 the values a, b, c become a, c.
        // Points and side values go through the same passes, which keeps them aligned.
        if (!m_intersection)
            return;
        std::size_t kept = 0;
        for (std::size_t index = 0; index < values.size(); ++index)
            if (m_intersection->passes[index])
                values[kept++] = values[index];
        values.resize(kept);
    }

    template <class Record>
    void appendPositions(const std::vector<Record>& records) {
        const BlockPlacement placement(m_block);
        std::ranges::transform(records, stretchOf(m_out.m_points),
                               [&](const Record& record) { return placement.position(record); });
        // This one count serves every buffer when the gaps are closed, so each attribute has to
        // supply exactly as many values as there are positions.
        m_stretch.written = records.size();
    }

    // The positions go out as they are, with neither filtering nor placement. They must therefore
    // belong to passing points already, in record order and in the coordinates of the result.
    void appendKeptPositions() {
        m_stretch.written = m_stretch.reserved;
        std::copy_n(m_intersection->positions.begin(), m_stretch.written, stretchOf(m_out.m_points));
    }

    /// Segment ids and time stamps always come from the file: a loaded block keeps only one kind of them.
    template <class Record>
    VqCode appendPointAttr(const std::vector<Record>& records) const {
        appendSurvivedRawPointAtrrib(records);
        const VqCode code = appendSideValues(m_has.segmentInfo, m_out.m_segmentIds, readSegmentIds);
        return code == VqCode::Success ? appendSideValues(m_has.timeStamp, m_out.m_timeStamps, readTimeStamps) : code;
    }

    /// The attributes that the records themselves hold.
    template <class Record>
    void appendSurvivedRawPointAtrrib(const std::vector<Record>& records) const {
        if (isGathered(m_has.normal))
            appendNormal(records);
        if (isGathered(m_has.color))
            appendValues(records, m_out.m_colors, m_scan.hasRGB(), [](const Record& r) { return r.getRGBA(); });
        // Intensity is the fourth component of the colour value, so it is taken from `getRGBA`
        // even when the scan has no colours.
        if (isGathered(m_has.intensity))
            appendValues(records, m_out.m_intensities, m_scan.hasIntensity(),
                         [](const Record& r) { return r.getRGBA().w; });
        if (isGathered(m_has.lidarClassification))
            appendValues(records, m_out.m_lidarClasses, m_scan.isLidarData(),
                         [](const Record& r) { return r.getLidarClassification(); });
        if (isGathered(m_has.primitiveClassification))
            appendPrimitiveClassification(records);
    }

    template <class Record>
    void appendNormal(const std::vector<Record>& records) const {
        const BlockPlacement placement(m_block);
        const auto normalOf = [&](const Record& record) { return placement.normal(record); };
        // What a scan without normals delivers depends on the source: a default vector for loaded
        // points, `upwardNormal` for records from the file.
        const VqVector3d standIn = LoadedPoint<Record> ? VqVector3d() : upwardNormal;
        appendValues(records, m_out.m_normals, m_scan.hasNormals(), normalOf, standIn);
    }

    template <class Record>
    void appendPrimitiveClassification(const std::vector<Record>& records) const {
        unsigned char* classes = stretchOf(m_out.m_primitiveClasses);
        if constexpr (LoadedPoint<Record>)
            std::fill_n(classes, records.size(), 0); // Loading drops it.
        else
            std::ranges::transform(records, classes, [](const Record& r) { return r.getPrimitiveClassification(); });
    }

    template <class Record, class T, class ValueOf>
    void appendValues(const std::vector<Record>& records, VqBuffer<T>& buffer, bool scanHasThem, ValueOf valueOf,
                      const T& standIn = {}) const {
        if (scanHasThem)
            std::ranges::transform(records, stretchOf(buffer), valueOf);
        else
            std::fill_n(stretchOf(buffer), records.size(), standIn);
    }

    template <class T, class Read>
    VqCode appendSideValues(HasResult answer, VqBuffer<T>& buffer, Read read) const {
        if (!isGathered(answer))
            return VqCode::Success;
        std::vector<T> values;
        // Values are read for all of the first records, passing or not, and thinned afterwards.
        // With four records and passes 0, 1, 0, 1, four values are read and two are written, next
        // to their two positions.
        const VqCode code = read(m_block, m_recordCount, m_file, values);
        keepPassing(values);
        std::ranges::copy(values, stretchOf(buffer));
        return code;
    }

    // The order of these members matters, since they are initialised in it: the scan and the
    // intersection are taken from the block, and the record count from the intersection.
    const PointCloudDataOutputInfo& m_query;
    EnginePointCloudData& m_out;
    const AttributeAnswers& m_has;
    Stretch& m_stretch;
    const VoxelContainer& m_block;
    const VoxelTreeRunTime& m_scan;
    VqMemoryMapFile& m_file;
    const IntersectVoxelInfo* m_intersection;
    std::size_t m_recordCount; ///< The block's first so many records hold the points of the stretch.
};

PointCloudDataOutputInfo::PointCloudDataOutputInfo(const QueryScans& scans, const PreparedFiles* files,
                                                   RequireType require, PointSourceType source,
                                                   const PointCloudLoadOperator& loadOperator)
    : ScanFileContainer(scans, files), m_require(require), m_source(source), m_loadOperator(loadOperator) {}

void PointCloudDataOutputInfo::clearTempMember() {
    ScanFileContainer::clearTempMember();
    TreeStructureContainer::clearTempMember();
    m_stretches.clear();
}

void PointCloudDataOutputInfo::initializeRequireTypeStatus() {
    QueryScans contributing;
    for (std::size_t index = 0; index < scans().size(); ++index) {
        // Runs for every scan, and before `hasSegmentInfo` is asked for the answers below.
        scans()[index]->checkSegmentInfo();
        // A scan whose blocks were all rejected has no say, so it cannot turn `All` into `Some`.
        if (!survivingBlocks(index).empty())
            contributing.push_back(scans()[index]);
    }
    using Scan = VoxelTreeRunTime;
    // Primitive classification is `All` whenever it is requested, without asking the scans; for
    // loaded points it is delivered as zeros.
    m_answers = {
        .normal = answerFor(m_require.getIfReqNormal(), contributing, &Scan::hasNormals),
        .lidarClassification = answerFor(m_require.getIfReqLidarClassification(), contributing, &Scan::isLidarData),
        .primitiveClassification = m_require.getIfReqPrimitiveClassification() ? HasResult::All : HasResult::None,
        .color = answerFor(m_require.getIfReqColor(), contributing, &Scan::hasRGB),
        .intensity = answerFor(m_require.getIfReqIntensity(), contributing, &Scan::hasIntensity),
        .segmentInfo = answerFor(m_require.getIfReqSegment(), contributing, deliversSegmentIds),
        .timeStamp = answerFor(m_require.getIfReqTimeStamp(), contributing, &Scan::hasTimeStamp),
    };
}

void PointCloudDataOutputInfo::setQueryOutputPosition(EnginePointCloudData& out) {
    // The reset comes first, as it would wipe the answers otherwise. `out` is only pointed to and
    // must live until the points are appended. Dropping the stretches makes a new reservation
    // necessary, because the old ones were sized for the earlier output.
    out = {};
    out.m_has = m_answers;
    m_output = &out;
    m_stretches.clear();
}

// Reserving and closing gaps both go through this list. A new attribute has to be added here, or
// BlockWriter would write to a buffer that was never sized.
template <class Visit>
void PointCloudDataOutputInfo::forEachBuffer(Visit visit) const {
    const auto visitIf = [&](HasResult answer, auto& buffer) {
        if (isGathered(answer))
            visit(buffer);
    };
    visit(m_output->m_points);
    visitIf(m_answers.normal, m_output->m_normals);
    visitIf(m_answers.color, m_output->m_colors);
    visitIf(m_answers.intensity, m_output->m_intensities);
    visitIf(m_answers.lidarClassification, m_output->m_lidarClasses);
    visitIf(m_answers.primitiveClassification, m_output->m_primitiveClasses);
    visitIf(m_answers.segmentInfo, m_output->m_segmentIds);
    visitIf(m_answers.timeStamp, m_output->m_timeStamps);
}

// From memory, the loaded level sets the limit: if 1000 points are expected and that level holds
// 600, the result is 600. A source that is neither memory nor disk delivers nothing.
std::size_t PointCloudDataOutputInfo::deliverableAmount(const VoxelContainer* block) const {
    const int expected = getExpectationVoxelAmount(block);
    if (readsFromMemory())
        return std::min(expected, getVoxelAmountAtSpecifiedLevel(block, block->getLoadedLevel()));
    return m_source == PointSourceType::FROM_DISK ? expected : 0;
}

VqCode PointCloudDataOutputInfo::reserveCurQueryLength() try {
    m_stretches.clear();
    if (!m_output)
        return VqCode::Failure;

    // Built locally and handed over only once all buffers are sized. If an allocation fails, the
    // member stays empty and cannot describe room that does not exist.
    std::vector<std::vector<Stretch>> stretches(scans().size());
    std::size_t total = 0;
    for (std::size_t scanIndex = 0; scanIndex < stretches.size(); ++scanIndex) {
        for (const VoxelContainer* block : survivingBlocks(scanIndex)) {
            // Blocks that deliver 300, 0 and 200 points give stretches at 0 and 300 and a total of
            // 500; the empty block gets none.
            if (const std::size_t amount = deliverableAmount(block); amount > 0) {
                stretches[scanIndex].push_back({.block = block, .first = total, .reserved = amount});
                total += amount;
            }
        }
    }
    forEachBuffer([total]<class T>(VqBuffer<T>& buffer) {
        // The storage is reserved first so that the huge page request applies to its final
        // address, before the elements are set up.
        buffer.reserve(total);
        preferHugePages(buffer.data(), total * sizeof(T));
        buffer.resize(total);
    });
    m_stretches = std::move(stretches);
    return VqCode::Success;
} catch (const std::bad_alloc&) {
    return VqCode::OutOfMemory;
}

VqCode PointCloudDataOutputInfo::appendSurvivedRefinedPoints(bool parallel) try {
    // Without a reservation the sizes differ. As success clears the stretches, a second call fails
    // as well, unless there are no scans.
    if (!m_output || m_stretches.size() != scans().size())
        return VqCode::Failure;
    for (std::size_t scanIndex = 0; scanIndex < m_stretches.size(); ++scanIndex)
        if (const VqCode code = appendSurvivedRefinedPoints(scanIndex, parallel); code != VqCode::Success)
            return code;
    closeGaps();
    m_stretches.clear();
    return VqCode::Success;
} catch (const std::bad_alloc&) {
    return VqCode::OutOfMemory;
}

VqCode PointCloudDataOutputInfo::appendSurvivedRefinedPoints(std::size_t scanIndex, bool parallel) {
    std::vector<Stretch>& stretches = m_stretches[scanIndex];
    if (stretches.empty())
        return VqCode::Success;
    ScanFileReading reading = fileOf(scanIndex);
    // A query of loaded points alone succeeds even if the file cannot be opened. Segment ids and
    // time stamps need the file whatever the source is.
    const bool needsFile = !readsFromMemory() || isGathered(m_answers.segmentInfo) || isGathered(m_answers.timeStamp);
    if (needsFile && reading.code() != VqCode::Success)
        return reading.code();

    // Shared by all ranges. After a failure no range starts another block, but blocks already
    // begun are finished. If several fail, the code stored last is returned.
    std::atomic<VqCode> result = VqCode::Success;
    const auto appendRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end && result == VqCode::Success; ++index)
            if (const VqCode code = appendPoints(stretches[index], reading.file()); code != VqCode::Success)
                result = code;
    };
    if (parallel)
        parallelFor(stretches.size(), 1, appendRange);
    else
        appendRange(0, stretches.size());
    return result;
}

VqCode PointCloudDataOutputInfo::appendPoints(Stretch& stretch, VqMemoryMapFile& file) const {
    BlockWriter writer(*this, stretch, file);
    if (!readsFromMemory())
        return writer.appendPointsFromDisk();
    // The block's kind selects the type of its loaded points. Reading from disk needs no such
    // choice, as both kinds arrive as VoxelLeafNode.
    return stretch.block->isLidarData() ? writer.appendPointsFromMemory<VoxelLidarPoint>()
                                        : writer.appendPointsFromMemory<VoxelTerrestialPoint>();
}

// Works in the order of the reservation, so `end` is never beyond `first` and a forward copy is
// right even if the ranges overlap. Say stretches at 0, 300 and 500 wrote 300, 100 and 50 points:
// the second stays, the third moves to 400, and the size becomes 450. If nothing is missing,
// nothing is copied.
void PointCloudDataOutputInfo::closeGaps() {
    forEachBuffer([&](auto& buffer) {
        std::size_t end = 0;
        for (const auto& stretches : m_stretches) {
            for (const Stretch& stretch : stretches) {
                const auto* first = buffer.data() + stretch.first;
                if (stretch.first != end)
                    std::copy(first, first + stretch.written, buffer.data() + end);
                end += stretch.written;
            }
        }
        buffer.resize(end);
    });
}

} // namespace Calvenor::Vistrane::Engine
