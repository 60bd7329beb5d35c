#include <vistrane/voxel/voxel_container.h>

#include <vistrane/platform/coordinates/spatial_reference.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/memory/populate_pages.h>
#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Calvenor::Vistrane::Engine {

namespace {

constexpr std::size_t recordSize = sizeof(VoxelLeafNode);

/// The fourth colour byte of every point of a scan that has no intensities.
constexpr unsigned char substituteIntensity = 1;

/// The fourth colour byte of a point coloured by its segment, in a scan that has intensities.
constexpr unsigned char fullIntensity = ColorWord::Intensity::maximum;

/// The caller's file, or else the scan's own, open for as long as this lives.
class SourceFile {
public:
    SourceFile(const VqMemoryMapFile* given, const VoxelTreeRunTime* scan) : m_file(given) {
        if (!given) {
            m_own.emplace(scan ? scan->getFileName() : std::wstring()).createFileHandleOnlyRead();
            m_file = &*m_own;
        }
    }

    const VqMemoryMapFile* operator->() const { return m_file; }

private:
    std::optional<VqMemoryMapFile> m_own;
    const VqMemoryMapFile* m_file;
};

/// A caller's records need not be aligned.
VoxelLeafNode recordAt(const std::byte* records, std::size_t index) {
    VoxelLeafNode record;
    std::memcpy(&record, records + index * recordSize, recordSize);
    return record;
}

/// A buffer that must grow to `size` takes room for the block's `total` once that is at most eight times `size`, and
/// four times its room before. The levels of a block hold about four times the points of the one above until the
/// finest few, which add little, so a viewer that zooms in copies what it has loaded only now and then, mostly the
/// coarse levels, and the room that growing takes stays within eight times what it has loaded.
std::size_t roomToGrowTo(std::size_t capacity, std::size_t size, std::size_t total) {
    constexpr std::size_t growthFactor = 4;
    constexpr std::size_t mostRoomPerEntry = 8;
    if (mostRoomPerEntry * size >= total)
        return std::max(size, total);
    return std::max(size, growthFactor * capacity);
}

/// Lets `values` hold `size` entries, growing as above. Writing a new page costs less than the fault that brings it,
/// so the pages that a growth copies to and that the new entries go to come in one call.
template <class Values>
void makeRoom(Values& values, std::size_t size, std::size_t total) {
    using Value = typename Values::value_type;
    const std::size_t known = values.size();
    if (values.capacity() < size) {
        Values grown;
        grown.reserve(roomToGrowTo(values.capacity(), size, total));
        populatePages(grown.data(), size * sizeof(Value));
        grown.insert(grown.end(), values.begin(), values.end());
        values.swap(grown);
    } else if (known < size) {
        populatePages(values.data() + known, (size - known) * sizeof(Value));
    }
}

/// Gives `values` `size` entries, the new ones set to `fill...`.
template <class Values, class... Fill>
void growTo(Values& values, std::size_t size, std::size_t total, Fill... fill) {
    makeRoom(values, size, total);
    values.resize(size, fill...);
}

/// Keeps the entries before `first`, `gap` where there were none, and puts `added` after them.
template <class T, T gap = T{}, class Allocator>
void replaceFrom(std::vector<T, Allocator>& values, std::size_t first, std::span<const T> added, std::size_t total) {
    makeRoom(values, first + added.size(), total);
    values.resize(first, gap);
    values.insert(values.end(), added.begin(), added.end());
}

/// Gives `values` `size` entries: those it has keep their values, and the others take `fill`. As a constant, `fill`
/// lets the compiler set whole bytes at a time rather than one entry after another.
template <class T, T fill, class Allocator>
void fillUpTo(std::vector<T, Allocator>& values, std::size_t size, std::size_t total) {
    const std::size_t known = std::min(values.size(), size);
    growTo(values, size, total);
    std::fill(values.begin() + known, values.end(), fill);
}

/// Where the records of one load are read to. Loads that follow one another on a thread read into room that the thread
/// keeps, whose pages the process already holds, where a buffer of their own would have the system bring in and clear
/// fresh pages for every load, which costs about as much as unpacking the records. A thread keeps room for at most the
/// points that one block can number (8 MiB of records); a larger load has room of its own while it lasts.
class RecordRoom {
public:
    std::byte* take(std::size_t byteCount) {
        if (byteCount > mostKept)
            return (m_own = populated(byteCount)).get();
        thread_local Kept kept;
        if (kept.size < byteCount)
            kept = {populated(byteCount), byteCount};
        return kept.bytes.get();
    }

private:
    static constexpr std::size_t mostKept = (VoxelInteriorNode::maximumIndex + std::size_t{1}) * recordSize;

    struct Kept {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size = 0;
    };

    static std::unique_ptr<std::byte[]> populated(std::size_t byteCount) {
        auto bytes = std::make_unique_for_overwrite<std::byte[]>(byteCount);
        populatePages(bytes.get(), byteCount);
        return bytes;
    }

    std::unique_ptr<std::byte[]> m_own;
};

std::unique_lock<VqMutex> lockIf(bool wanted, VqMutex& mutex) {
    return wanted ? std::unique_lock(mutex) : std::unique_lock<VqMutex>();
}

/// Calls `act` with `std::true_type` or `std::false_type`, so that a loop in it asks once rather than once a point.
template <class Act>
decltype(auto) withConstant(bool value, Act&& act) {
    return value ? act(std::true_type{}) : act(std::false_type{});
}

/// The colour word of a point loaded from `record`, in a scan with or without `intensities`.
std::uint32_t colorWordOf(const VoxelLeafNode& record, bool intensities) {
    return intensities ? record.getColorWord()
                       : (record.getColorWord() & ~ColorWord::Intensity::mask) | substituteIntensity;
}

/// What a terrestrial point that is added unset takes from its record, as `unpackNew` writes it, with the delete flag
/// as its only filter. Returns the or of the records' position words, as `unpackRecords` notes them.
std::uint64_t unpackNewTerrestrial(const std::byte* records, std::span<VoxelTerrestialPoint> points, bool intensities) {
    std::uint64_t positionBits = 0;
    std::size_t index = 0;
#if defined(__SSE2__)
    // Two records at a time, their words side by side in the lanes. Each field moves from its bit in the record, as
    // `VoxelLeafNode` lays it out, to its bit in the point, as `PackedTerrestrialPoint` does; of each coordinate the
    // low 12 bits stay, as `unpackNew` keeps them. Word 0 holds x and y, word 1 z, the normal and the filter bit (the
    // delete flag), word 2 the colour.
    constexpr int recordY = 18, recordZ = 36, recordNormal = 32, recordDeleted = 63;
    constexpr int pointY = 12, pointNormal = 12, pointFiltered = 26;
    constexpr std::int64_t coordinateBits = 0xFFF, normalBits = 0x3FFF;
    constexpr std::size_t colorOffset = 2 * sizeof(std::uint32_t);
    constexpr std::size_t pointSize = sizeof(VoxelTerrestialPoint);

    const auto mask = [](std::int64_t bits) { return _mm_set1_epi64x(bits); };
    /// The bits of `words` from `from` on, moved to `to` and kept within `bits` there.
    const auto moved = [&](__m128i words, int from, int to, std::int64_t bits) {
        return _mm_and_si128(_mm_srli_epi64(words, from - to), mask(bits << to));
    };
    const __m128i colorBits = mask(intensities ? 0xFFFFFFFF : 0xFFFFFFFF & ~ColorWord::Intensity::mask);
    const __m128i colorAdded = mask(intensities ? 0 : substituteIntensity);
    __m128i positions = _mm_setzero_si128();
    auto* out = reinterpret_cast<std::byte*>(points.data());
    for (; index + 2 <= points.size(); index += 2, out += 2 * pointSize) {
        const auto* pair = reinterpret_cast<const __m128i*>(records + index * recordSize);
        const __m128i first = _mm_loadu_si128(pair), second = _mm_loadu_si128(pair + 1);
        const __m128i position = _mm_unpacklo_epi64(first, second);
        const __m128i attributes = _mm_unpackhi_epi64(first, second);
        positions = _mm_or_si128(positions, position);
        const __m128i word0 =
            _mm_or_si128(moved(position, 0, 0, coordinateBits), moved(position, recordY, pointY, coordinateBits));
        const __m128i word1 = _mm_or_si128(_mm_or_si128(moved(position, recordZ, 0, coordinateBits),
                                                        moved(attributes, recordNormal, pointNormal, normalBits)),
                                           moved(position, recordDeleted, pointFiltered, 1));
        const __m128i color = _mm_or_si128(_mm_and_si128(attributes, colorBits), colorAdded);
        const __m128i words = _mm_or_si128(word0, _mm_slli_epi64(word1, 32));
        const std::uint32_t colors[2] = {
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(color)),
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(color, color)))};
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), words);
        std::memcpy(out + colorOffset, &colors[0], sizeof colors[0]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + pointSize), _mm_unpackhi_epi64(words, words));
        std::memcpy(out + pointSize + colorOffset, &colors[1], sizeof colors[1]);
    }
    positionBits = static_cast<std::uint64_t>(_mm_cvtsi128_si64(positions)) |
                   static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(positions, positions)));
#endif
    for (; index < points.size(); ++index) {
        const VoxelLeafNode record = recordAt(records, index);
        points[index].unpackNew(record, colorWordOf(record, intensities), record.getDeleteFlag());
        positionBits |= record.getPositionWord();
    }
    return positionBits;
}

/// Makes points `first` to `end` of `points` from `records`, and returns whether any record has its delete flag set.
/// The points from `first` on that are already there keep their layer and flags; the others are added unset and written
/// once each, growing within the block's `total` as `makeRoom` does. The common load needs only the packing, so
/// the rarer cases are decided once for the whole load: a deleted class, a scan without intensities, and for
/// terrestrial points a coordinate beyond the cell, which is held to its edge after.
template <LoadedPoint Point>
bool unpackRecords(const std::byte* records, LoadedPoints<Point>& points, std::size_t first, std::size_t end,
                   bool hasIntensity, const LidarClassFlags& deletedClasses, std::size_t total) {
    const std::size_t kept = std::clamp(points.size(), first, end);
    makeRoom(points, end, total);
    points.resize(kept, Point()); // Any gap before `first` is blank, as it is read before it is written.
    points.resize(end);
    const std::span<Point> existing = std::span(points).subspan(first, kept - first);
    const std::span<Point> added = std::span(points).subspan(kept);

    const auto unpackAll = [&](auto anyClassDeleted, auto intensities) {
        const auto colorOf = [&](const VoxelLeafNode& record) { return colorWordOf(record, intensities); };
        const auto isFiltered = [&](const VoxelLeafNode& record) {
            const bool flagged = record.getDeleteFlag();
            if constexpr (anyClassDeleted) {
                const bool ofDeletedClass = deletedClasses[record.getLidarClassification()];
                return flagged | ofDeletedClass; // No branch: flags come in any pattern.
            } else {
                return flagged;
            }
        };
        std::uint64_t positionBits = 0;
        bool anyFlagged = false;
        const auto takeNote = [&](const VoxelLeafNode& record) {
            positionBits |= record.getPositionWord();
            anyFlagged |= record.getDeleteFlag();
        };
        for (std::size_t index = 0; index < existing.size(); ++index) {
            const VoxelLeafNode record = recordAt(records, index);
            existing[index].unpack(record, colorOf(record));
            const bool filtered = isFiltered(record);
            existing[index].setFiltered(existing[index].isFiltered() | filtered);
            takeNote(record);
        }
        const std::byte* const addedRecords = records + existing.size() * recordSize;
        if constexpr (std::same_as<Point, VoxelTerrestialPoint> && !anyClassDeleted) {
            positionBits |= unpackNewTerrestrial(addedRecords, added, intensities);
            return std::pair(positionBits, anyFlagged || VoxelLeafNode::hasDeleteFlag(positionBits));
        }
        for (std::size_t index = 0; index < added.size(); ++index) {
            const VoxelLeafNode record = recordAt(addedRecords, index);
            added[index].unpackNew(record, colorOf(record), isFiltered(record));
            takeNote(record);
        }
        return std::pair(positionBits, anyFlagged);
    };
    const bool anyClassDeleted = std::ranges::find(deletedClasses, true) != deletedClasses.end();
    const auto [positionBits, anyFlagged] = withConstant(anyClassDeleted, [&](auto classesDeleted) {
        return withConstant(hasIntensity, [&](auto intensities) { return unpackAll(classesDeleted, intensities); });
    });
    if constexpr (std::same_as<Point, VoxelTerrestialPoint>)
        if (VoxelLeafNode::exceedsBits(positionBits, Point::coordinateBits))
            for (std::size_t index = kept; index < end; ++index) {
                const VoxelLeafNode record = recordAt(records, index - first);
                points[index].unpack(record, colorWordOf(record, hasIntensity));
            }
    return anyFlagged;
}

} // namespace

/// One load of one level: the records from `m_first` up to `m_end` become points. The block has a scan.
template <LoadedPoint Point>
class VoxelContainer::Loader {
public:
    Loader(VoxelContainer& block, int level)
        : m_block(block), m_scan(*block.m_tree), m_level(clampLevel(level)), m_end(block.getCumulativeCount(level)),
          m_total(block.getCumulativeCount(finestLevel)) {}

    bool load(VqMemoryMapFile* file, bool lock) {
        m_showSegments = EngineLinks::showsSegments(m_scan.getWorld());
        while (readMissing(file, lock)) {
            if (isEmpty())
                return true;
            // A release or another load may have come between the read and the lock. The next read is without the
            // lock again, so that nobody who wants the points waits for the disk.
            const auto bufferLock = lockIf(lock, m_block.m_bufferMutex);
            if (firstMissing() == m_first) {
                append(file != nullptr);
                return true;
            }
        }
        return false;
    }

    void loadFromRawData(const std::byte* records, int size) {
        m_first = m_block.countAtLoadedLevel();
        if (m_first > m_end || size < 0 || static_cast<std::size_t>(size) != count() * recordSize)
            return;
        m_block.m_firstNewPoint = m_first;
        wholeOrNothing([&] {
            std::vector<VqVector3d> placed;
            if (const VqSpatialReference* reference = m_scan.getVantrelTransformation(); reference && isLidar)
                placed =
                    reprojected(records, [&](std::span<VqVector3d> positions) { reference->transform(positions); });
            unpack(records, isLidar ? m_scan.getDeletedClassFlags() : LidarClassFlags{});
            place(placed);
            finish(true);
        });
    }

    void loadAsStored(VqMemoryMapFile* file) {
        std::vector<VoxelLeafNode> records(m_end);
        if (!m_block.readRecords(file, records))
            return;
        // It rewrites the block from its first point each time, so room for more would help no later load. Each point
        // takes a new position and keeps its layer and flags, which a point it adds has blank.
        growTo(buffer(), m_end, m_end, Point());
        for (std::size_t index = 0; index < records.size(); ++index)
            buffer()[index].unpack(records[index], records[index].getColorWord());
        m_block.m_loadedLevel = m_level;
        m_block.publishLoadedSize();
    }

private:
    static constexpr bool isLidar = std::same_as<Point, VoxelLidarPoint>;

    /// LiDAR points come with their time stamps, terrestrial ones with their segments.
    using SideValue = std::conditional_t<isLidar, double, std::uint16_t>;

    LoadedPoints<Point>& buffer() { return bufferOf<Point>(m_block); }
    std::span<Point> newPoints() { return std::span(buffer()).subspan(m_first); }
    bool isEmpty() const { return m_first >= m_end; }
    std::size_t count() const { return m_end - m_first; }

    /// Segment colours replace the stored ones, so showing segments rewrites every point.
    std::uint32_t firstMissing() const {
        const int loadedLevel = m_block.m_loadedLevel;
        return m_showSegments || loadedLevel < 1 ? 0 : m_block.getCumulativeCount(loadedLevel);
    }

    bool readMissing(VqMemoryMapFile* givenFile, bool lock) {
        m_first = firstMissing();
        if (m_end > 0)
            m_block.m_firstNewPoint = m_first;
        if (isEmpty())
            return true;

        const BlockOffsets& offsets = m_block.m_offsets;
        const std::uint64_t sideOffset = isLidar ? offsets.timeStamps : offsets.segmentIds;
        m_records = m_recordRoom.take(count() * recordSize);
        m_sideValues.resize(sideOffset != 0 ? count() : 0);

        const SourceFile file(givenFile, &m_scan);
        const auto diskLock = lockIf(lock, m_block.m_diskMutex);
        return file->readAt(offsets.leaves + m_first * recordSize, m_records, count() * recordSize) &&
               file->readAt(sideOffset + m_first * sizeof(SideValue), m_sideValues.data(),
                            m_sideValues.size() * sizeof(SideValue));
    }

    /// Turns what has been read into points. The buffer mutex is held.
    void append(bool mayColorSegments) {
        wholeOrNothing([&] {
            std::vector<VqVector3d> placed;
            if (m_scan.getVantrelTransformation())
                placed =
                    reprojected(m_records, [&](std::span<VqVector3d> positions) { m_scan.toTargetSystem(positions); });
            storeSideValues();
            unpack(m_records, m_scan.getDeletedClassFlags());
            place(placed);
            if constexpr (!isLidar)
                if (m_showSegments && mayColorSegments)
                    colorBySegment();
            finish(!EngineLinks::ignoresClipping(m_scan.getWorld()));
        });
    }

    /// Runs `load`, which adds points and side values and publishes them last. Where it throws, as when memory runs
    /// out, the block keeps only what it had, with its level, so that whoever wants the points asks again. Points that
    /// it had and `load` rewrote hold what they held: the positions of a reprojection are worked out before any is
    /// written, and the editing passes give a point the state that it had or that it would have had.
    template <class Load>
    void wholeOrNothing(Load load) {
        const std::size_t points = buffer().size();
        const std::size_t segments = m_block.m_segmentIds.size();
        const std::size_t unsegmented = m_block.m_unsegmentedCount;
        const std::size_t timeStamps = m_block.m_timeStamps.size();
        try {
            load();
        } catch (...) {
            buffer().resize(std::min(buffer().size(), points));
            m_block.m_segmentIds.resize(std::min(m_block.m_segmentIds.size(), segments));
            m_block.m_unsegmentedCount = std::min(m_block.m_unsegmentedCount, unsegmented);
            m_block.m_timeStamps.resize(std::min(m_block.m_timeStamps.size(), timeStamps));
            throw;
        }
    }

    /// The side values that were read come in by one copy, each written once.
    void storeSideValues() {
        if constexpr (isLidar) {
            if (!m_sideValues.empty())
                replaceFrom(m_block.m_timeStamps, m_first, std::span<const double>(m_sideValues), m_total);
        } else {
            if (m_block.m_offsets.timeStamps != 0)
                growTo(m_block.m_timeStamps, m_end, m_total);
            if (!m_sideValues.empty())
                replaceFrom<std::uint16_t, noSegment>(m_block.m_segmentIds, m_first, m_sideValues, m_total);
            else if (m_block.m_segmentIds.empty() && m_end <= VoxelContainer::noSegments().size())
                m_block.m_unsegmentedCount = m_end;
            else
                fillUpTo<std::uint16_t, noSegment>(m_block.m_segmentIds, m_end, m_total);
        }
    }

    void unpack(const std::byte* records, const LidarClassFlags& deletedClasses) {
        if (unpackRecords(records, buffer(), m_first, m_end, m_scan.hasIntensity(), deletedClasses, m_total)) {
            m_block.setHasPeristentDeletedPts(true);
            m_scan.setHasPeristentDeletedPts(true);
        }
    }

    /// Where the new points of `records` go: `convert` takes their global positions to the ones to show.
    template <class Convert>
    std::vector<VqVector3d> reprojected(const std::byte* records, Convert convert) {
        const VqVector3d minimum = m_block.m_cell.getMin();
        const VqTransform toGlobal = m_scan.getTransform();
        std::vector<VqVector3d> positions(count());
        for (std::size_t index = 0; index < positions.size(); ++index)
            positions[index] = toGlobal * RawPointConverter::rawPointToScanCoord(minimum, recordAt(records, index));
        convert(positions);
        return positions;
    }

    /// Gives the new points the raw coordinates at which the scan's transform shows them at `positions`, unless that
    /// is empty.
    void place(std::span<const VqVector3d> positions) {
        const VqVector3d minimum = m_block.m_cell.getMin();
        const VqTransform toScan = m_scan.getTransform().getInverse();
        const std::span<Point> points = newPoints();
        for (std::size_t index = 0; index < positions.size(); ++index)
            points[index].setRawCoord(
                VqVector3f(RawPointConverter::scanCoordToRawPoint(minimum, toScan * positions[index])));
    }

    void colorBySegment() {
        const unsigned char intensity = m_scan.hasIntensity() ? fullIntensity : substituteIntensity;
        const std::span<Point> points = newPoints();
        for (std::size_t index = 0; index < m_sideValues.size(); ++index)
            points[index].setRGBA({EngineLinks::segmentColor(m_sideValues[index]), intensity});
    }

    /// Gives the new points their editing state, and only then publishes them: a level is loaded once every pass
    /// over its points has run.
    void finish(bool clip) {
        if (m_block.m_layerCacheActive)
            m_block.m_layerCache.applyTo(newPoints(), m_first);
        if (!EngineLinks::isLightWeight(m_scan.getWorld())) {
            m_block.updateLayerEffectWhenRefinePoints(m_first);
            if (clip)
                m_block.updateClipEffectWhenRefinePoints(m_first);
        }
        m_block.m_loadedLevel = m_level;
        m_block.m_lastLoadLevel = m_level;
        m_block.publishLoadedSize();
    }

    VoxelContainer& m_block;
    VoxelTreeRunTime& m_scan;
    const int m_level;
    const std::uint32_t m_end;
    /// The buffers grow towards all the block's points. Once the block is whole, they hold exactly its points, where a
    /// vector's own growth would waste up to half of the memory budget.
    const std::size_t m_total;
    std::uint32_t m_first = 0;
    bool m_showSegments = false;
    RecordRoom m_recordRoom;
    std::byte* m_records = nullptr; ///< In `m_recordRoom`.
    std::vector<SideValue> m_sideValues;
};

template <LoadedPoint Point>
bool VoxelContainer::loadLODPoints(int level, VqMemoryMapFile* file, bool lock) {
    return !m_tree || Loader<Point>(*this, level).load(file, lock);
}

template bool VoxelContainer::loadLODPoints<VoxelTerrestialPoint>(int, VqMemoryMapFile*, bool);
template bool VoxelContainer::loadLODPoints<VoxelLidarPoint>(int, VqMemoryMapFile*, bool);

bool VoxelContainer::loadLevel(int level, VqMemoryMapFile* file, bool lock) {
    return isLidarData() ? loadLODPoints<VoxelLidarPoint>(level, file, lock)
                         : loadLODPoints<VoxelTerrestialPoint>(level, file, lock);
}

void VoxelContainer::loadTerrestialLODInternal(int level, VqMemoryMapFile* file, bool lock) {
    loadLODPoints<VoxelTerrestialPoint>(level, file, lock);
}

void VoxelContainer::loadLidarLODInternal(int level, VqMemoryMapFile* file, bool lock) {
    loadLODPoints<VoxelLidarPoint>(level, file, lock);
}

void VoxelContainer::getLODInternalLoadInfo(int level, std::uint64_t& offset, int& size) const {
    const std::uint64_t first = countAtLoadedLevel();
    const std::uint64_t end = getCumulativeCount(level);
    const bool lacksSome = first < end && (end - first) * recordSize <= INT_MAX;
    offset = lacksSome ? m_offsets.leaves + first * recordSize : 0;
    size = lacksSome ? static_cast<int>((end - first) * recordSize) : 0;
}

void VoxelContainer::loadLODInternalFromRawData(int level, const void* records, int size) {
    const auto* bytes = static_cast<const std::byte*>(records);
    if (!m_tree || (!bytes && size != 0))
        return;
    if (isLidarData())
        Loader<VoxelLidarPoint>(*this, level).loadFromRawData(bytes, size);
    else
        Loader<VoxelTerrestialPoint>(*this, level).loadFromRawData(bytes, size);
}

void VoxelContainer::loadTerrestialLODInternalNoSelection(int level, VqMemoryMapFile* file) {
    if (m_tree)
        Loader<VoxelTerrestialPoint>(*this, level).loadAsStored(file);
}

void VoxelContainer::loadLidarLODInternalNoSelection(int level, VqMemoryMapFile* file) {
    if (m_tree)
        Loader<VoxelLidarPoint>(*this, level).loadAsStored(file);
}

bool VoxelContainer::readRecords(VqMemoryMapFile* file, std::span<VoxelLeafNode> records) const {
    return records.empty() || SourceFile(file, m_tree)->readAt(m_offsets.leaves, records.data(), records.size_bytes());
}

std::vector<VoxelLeafNode> VoxelContainer::loadLODPointToPointList(int level, VqMemoryMapFile* file) const {
    std::vector<VoxelLeafNode> records(getCumulativeCount(level));
    if (!readRecords(file, records))
        std::ranges::fill(records, VoxelLeafNode());
    return records;
}

bool VoxelContainer::loadRawPoints(int count, VqMemoryMapFile* file, std::vector<VoxelLeafNode>& records) const {
    if (count < 1 || static_cast<std::uint32_t>(count) > getCumulativeCount(finestLevel))
        return false;
    std::vector<VoxelLeafNode> read(count);
    if (!readRecords(file, read))
        return false;
    records = std::move(read);
    return true;
}

void VoxelContainer::updateLayerEffectWhenRefinePoints(std::uint64_t first) {
    if (m_tree)
        EngineLinks::refineSelection(m_tree->getWorld(), *this, first);
}

void VoxelContainer::updateClipEffectWhenRefinePoints(std::uint64_t first) {
    if (m_tree)
        EngineLinks::refineClipping(m_tree->getWorld(), *this, first);
}

} // namespace Calvenor::Vistrane::Engine
