/*
 * Builds a scan file from a source of points and reports where its blocks and chunks lie.
 * Construction does the geometry: points are rounded to a millimetre grid, the root cell is cut
 * recursively into blocks, and the blocks are encoded in parallel. Writing follows, once per
 * builder: the chunks go out behind a gap left for the header, each adding a slot with its offset
 * and size, and the header comes last because it contains those slots. Blocks hold spans into one
 * shared list of items, which must not be resized once the root cell exists.
 */
#include <support/scan_builder.h>

#include <support/scan_blocks.h>
#include <support/scan_layout.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/platform/text/uuid.h>
#include <vistrane/platform/threads/parallel.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <numeric>
#include <stdexcept>

namespace support {

namespace {

using namespace Calvenor::Vistrane::Foundation;
using namespace scan_blocks;
using namespace scan_layout;

// The largest number that fits the 19 bits which a node word has for a point's place or a first
// child.
constexpr std::size_t mostBlockPoints = (1 << 19) - 1;
/// In millimetres.
constexpr std::uint64_t widestTerrestrialBlock = 1u << 12;
/// A record reaches this far from its cell's minimum.
constexpr std::uint64_t recordReach = 1u << 18;
// Wider than a record reaches, so a wide block is accepted here and its points are checked one by
// one during encoding. A terrestrial block is at most 4,096 millimetres wide and stays within
// reach.
constexpr std::uint64_t widestLidarBlock = 1u << 28;
constexpr std::size_t pointsPerTask = 1 << 16;

// Fields of the header.
constexpr std::size_t magicWidth = 8;
constexpr std::uint32_t majorVersion = 3;
constexpr std::uint32_t hasTimeStampsFlag = 0x100;
constexpr std::size_t idWidth = 38; ///< {8-4-4-4-12}
constexpr std::size_t coordinateSystemWidth = 32;
constexpr std::uint32_t noBlock = 0xFFFFFFFF;
constexpr std::uint16_t noSegment = 0xFFFF;

using Millimetres = std::array<std::int64_t, 3>;

class ScanBuilder {
public:
    // Block size and point limit are checked in the initialiser list, before any point is read.
    ScanBuilder(std::size_t pointCount, const PointSource& source, const ScanOptions& options)
        : m_source(source), m_options(options), m_blockBits(blockBitsOf(options)) {
        const Cell root = placePoints(pointCount);
        std::vector<Item> scratch;
        if (pointCount > 0)
            divide(root, 0, scratch);
        // The list of blocks is complete by now, so references into it stay valid. Each task
        // changes just its own block, but all of them call the point source, which must therefore
        // allow calls from several threads.
        parallelForEach(m_blocks.size(), [&](std::size_t index) { encode(m_blocks[index]); });
    }

    BuiltScan write(const std::filesystem::path& path) {
        // Set before opening, so that a file that can't be opened throws as well.
        m_file.exceptions(std::ios::failbit | std::ios::badbit);
        m_file.open(path, std::ios::binary | std::ios::trunc);
        m_file.seekp(headerSize);
        writeChunks();
        m_file.seekp(0);
        header().writeTo(m_file);
        m_file.close();

        m_built.path = toWide(path.native());
        // Needs the chunk offsets, so it comes after the chunks are written.
        describeBlocks();
        return std::move(m_built);
    }

private:
    static int blockBitsOf(const ScanOptions& options) {
        // A size of 2.048 metres becomes 2,048 millimetres and gives 11 bits. Zero has no bit set,
        // so it is rejected along with the widths that are no power of two.
        const auto width = static_cast<std::uint64_t>(std::llround(options.blockSize * millimetresPerMetre));
        if (!std::has_single_bit(width) || width > (options.lidar ? widestLidarBlock : widestTerrestrialBlock))
            throw std::invalid_argument("the block size must be a power of two millimetres that the points can hold");
        if (options.maxBlockPoints < 1 || options.maxBlockPoints > mostBlockPoints)
            throw std::invalid_argument("a block holds from 1 to 524,287 points");
        return std::countr_zero(width);
    }

    /// Rounds the points to millimetres and finds the root cell.
    Cell placePoints(std::size_t count) {
        m_items.resize(count);
        if (count == 0)
            return {};
        // Counting from the first point keeps the numbers small before the minimum is known.
        const Millimetres anchor = millimetresOf(m_source(0).position);
        // About 537 km, measured on each axis from the first point. Adding it makes every stored
        // difference positive and less than 2^30, which fits the unsigned position.
        constexpr std::int64_t reach = std::int64_t{1} << 29;
        parallelFor(count, pointsPerTask, [&](std::size_t begin, std::size_t end) {
            for (std::size_t index = begin; index < end; ++index) {
                const Millimetres position = millimetresOf(m_source(index).position);
                m_items[index].index = static_cast<std::uint32_t>(index);
                for (int axis = 0; axis < 3; ++axis) {
                    if (std::abs(position[axis] - anchor[axis]) >= reach)
                        throw std::invalid_argument("the points lie more than 500 km apart");
                    m_items[index].position[axis] = static_cast<std::uint32_t>(position[axis] - anchor[axis] + reach);
                }
            }
        });

        int rootBits = m_blockBits;
        for (int axis = 0; axis < 3; ++axis) {
            // These are copies of the items, so they keep their old positions while the loop below
            // shifts the list.
            const auto [low, high] = std::ranges::minmax(m_items, {}, [&](const Item& i) { return i.position[axis]; });
            const std::int64_t zero = anchor[axis] - reach;
            // Rounds the minimum down to a multiple of the block width, for negative coordinates
            // too, so block borders fall on a fixed grid whatever the other points are.
            m_origin[axis] = (zero + low.position[axis]) >> m_blockBits << m_blockBits;
            // Often negative, in which case it wraps; the unsigned addition wraps back. With 12
            // block bits and a first and lowest point at 5,000, the origin is 4,096 and that point
            // ends at 904.
            const auto shift = static_cast<std::uint32_t>(zero - m_origin[axis]);
            for (Item& item : m_items)
                item.position[axis] += shift;
            // The root is at least one block wide. Positions stay below 2^30 + 2^28, so it has at
            // most 31 bits, and the umbrella's levels fit the 32 places set aside for them.
            rootBits = std::max<int>(rootBits, std::bit_width(high.position[axis] + shift));
        }
        return {{}, rootBits, m_items};
    }

    static Millimetres millimetresOf(const VqVector3d& p) {
        return {std::llround(p.x * millimetresPerMetre), std::llround(p.y * millimetresPerMetre),
                std::llround(p.z * millimetresPerMetre)};
    }

    // `plus` is added on all three axes, which gives a cell's far corner when it is the cell's
    // width.
    VqVector3d metresOf(const GridPosition& p, std::int64_t plus = 0) const {
        return VqVector3d(m_origin[0] + p[0] + plus, m_origin[1] + p[1] + plus, m_origin[2] + p[2] + plus) /
               millimetresPerMetre;
    }

    VqBox boxOf(const Cell& cell) const {
        return {metresOf(cell.minimum), metresOf(cell.minimum, std::int64_t{1} << cell.bits)};
    }

    /// Cuts a cell into blocks, and records it as a node of the umbrella octree.
    void divide(const Cell& cell, int level, std::vector<Item>& scratch) {
        std::uint16_t childMask = 0;
        std::uint32_t block = noBlock;
        std::uint32_t firstChild = 0;
        // A cell without bits has no position left to split by, so it ends the recursion whatever
        // its point count. Otherwise a block must be both narrow enough and small enough, so dense
        // regions get smaller blocks than sparse ones.
        if (cell.bits == 0 || (cell.bits <= m_blockBits && cell.items.size() <= m_options.maxBlockPoints)) {
            block = static_cast<std::uint32_t>(m_blocks.size());
            m_blocks.push_back({.cell = cell});
        } else {
            // Read before descending. Until this cell is finished, only its own children are added
            // to the next level, so they lie there side by side: with the mask 5, octant 0 is at
            // `firstChild` and octant 2 right after it.
            firstChild = m_umbrellaCounts[level + 1];
            const auto parts = splitIntoOctants(cell.items, cell.bits, scratch);
            for (int octant = 0; octant < octantCount; ++octant) {
                if (parts[octant].empty())
                    continue;
                childMask |= 1 << octant;
                Cell child{cell.minimum, cell.bits - 1, parts[octant]};
                for (int axis = 0; axis < 3; ++axis)
                    child.minimum[axis] += (octant >> axis & 1u) << child.bits;
                // The scratch list can be shared with the recursion, because its contents are no
                // longer needed once the split has returned.
                divide(child, level + 1, scratch);
            }
        }
        ++m_umbrellaCounts[level];
        // A node has either a block or children: a block's node keeps a zero mask and first child,
        // and an inner node has `noBlock` in place of a block number.
        m_umbrellaLevels[level].put(0u, std::uint16_t{0}, childMask, boxOf(cell), 0u, block, firstChild, 0u);
    }

    // Records follow the octree's order, so the place in a leaf's node word is also the number of
    // its record. The side arrays are filled in the same order and stay parallel to the records.
    void encode(Block& block) const {
        const std::vector<Item> order = buildOctree(block);
        block.leaves.reserve(leafSize * order.size());
        block.pointIndices.reserve(order.size());
        for (const Item& item : order) {
            for (int axis = 0; axis < 3; ++axis)
                if (item.position[axis] - block.cell.minimum[axis] >= recordReach)
                    throw std::invalid_argument("a point lies farther from its cell's minimum than a record reaches");
            // The source is asked again for each point instead of keeping the points in memory, so
            // it must give the same answer for an index each time.
            const ScanPoint point = m_source(item.index);
            // The rounded position is used, so the bounds match what the records hold and not the
            // source's exact coordinates.
            const VqVector3d position = metresOf(item.position);
            block.pointIndices.push_back(item.index);
            block.bounds.updateBounds(position);
            block.classes[point.lidarClass] = true;
            block.leaves.put(leafOf(point, item.position, block.cell.minimum));
            if (m_options.timeStamps)
                block.timeStamps.put(point.timeStamp);
            if (m_options.segments)
                block.segments.put(point.segment);
            // A point outside any segment still gets its entry in the segment data above, but must
            // not widen a box. Otherwise the table of segments would grow to 65,536 entries.
            if (m_options.segments && point.segment != noSegment)
                block.segmentBounds[point.segment].updateBounds(position);
        }
    }

    static LeafWords leafOf(const ScanPoint& p, const GridPosition& at, const GridPosition& cell) {
        LeafWords words{};
        leaf::x.writeTo(words, at[0] - cell[0]);
        leaf::y.writeTo(words, at[1] - cell[1]);
        leaf::z.writeTo(words, at[2] - cell[2]);
        leaf::lidarClass.writeTo(words, p.lidarClass);
        leaf::firstSpareBit.writeTo(words, p.spareBits);
        leaf::deleted.writeTo(words, p.deleted);
        leaf::intensity.writeTo(words, p.intensity);
        leaf::blue.writeTo(words, p.color[2]);
        leaf::green.writeTo(words, p.color[1]);
        leaf::red.writeTo(words, p.color[0]);
        leaf::normal.writeTo(words, p.normal);
        leaf::primitiveClass.writeTo(words, p.primitiveClass);
        // The lowest spare bit has a field of its own, so the others are shifted down by one
        // before they are stored.
        leaf::laterSpareBits.writeTo(words, p.spareBits >> 1);
        return words;
    }

    /// A chunk is its `head`, followed by the named members of every block.
    void writeChunk(std::uint32_t id, const Bytes& head, std::initializer_list<Bytes Block::*> blockParts = {}) {
        const std::uint64_t offset = m_file.tellp();
        head.writeTo(m_file);
        // Parts are grouped by block: for node data, a block's words are followed directly by its
        // leaves, and then comes the next block. `describeBlocks` counts its offsets in this
        // order.
        for (const Block& block : m_blocks)
            for (const auto part : blockParts)
                (block.*part).writeTo(m_file);
        const std::uint64_t size = static_cast<std::uint64_t>(m_file.tellp()) - offset;
        // The slot's own place in the file is taken from the size of the slots so far, so this
        // must come before the slot is added.
        m_built.chunks.insert({id, {firstSlotOffset + m_slots.size(), offset, size}});
        m_slots.put(id, 0u, offset, size);
    }

    void writeChunks() {
        writeChunk(BlockRecords, blockRecords());
        if (m_options.umbrellaOctree)
            writeChunk(Umbrella, umbrella());
        writeChunk(NodeData, {}, {&Block::nodeWords, &Block::leaves});
        if (m_options.segments)
            writeSegments();
        if (m_options.timeStamps)
            writeChunk(TimeStamps, Bytes().put(static_cast<std::uint32_t>(m_items.size())), {&Block::timeStamps});
        if (m_options.otherInfo)
            writeChunk(OtherInfo, otherInfo());
        for (const auto& [id, bytes] : m_options.opaqueChunks)
            writeChunk(id, Bytes().putText({bytes.begin(), bytes.end()}, bytes.size()));
    }

    Bytes blockRecords() const {
        Bytes bytes;
        bytes.put(std::uint64_t{m_blocks.size()});
        for (const Block& block : m_blocks) {
            const auto points = static_cast<std::int32_t>(block.cell.items.size());
            // The size of this block's share of the node data chunk, where words and leaves lie
            // together.
            const auto nodeDataSize = static_cast<std::uint32_t>(block.nodeWords.size() + block.leaves.size());
            bytes.put(boxOf(block.cell), block.bounds, block.levelCount, points, nodeDataSize);
            bytes.put(block.innerNodes, block.leafNodes, 0u);
        }
        return bytes;
    }

    Bytes umbrella() const {
        Bytes bytes;
        // The counts of all levels come first, empty levels included, and then the nodes of each
        // level in turn.
        bytes.put(m_umbrellaCounts);
        for (const Bytes& level : m_umbrellaLevels)
            bytes.append(level);
        return bytes;
    }

    void writeSegments() {
        std::vector<VqBox> boxes;
        for (const Block& block : m_blocks) {
            for (const auto& [segment, box] : block.segmentBounds) {
                // The table is indexed by segment number. If only segments 0 and 3 occur, it gets
                // four entries, and those of 1 and 2 stay empty boxes.
                boxes.resize(std::max<std::size_t>(boxes.size(), segment + 1));
                boxes[segment].updateBounds(box);
            }
        }
        const Bytes count = Bytes().put(static_cast<std::uint32_t>(boxes.size()));
        Bytes info = count;
        for (const VqBox& box : boxes) {
            // A segment without points gets an outline of zeros, while its box is written empty as
            // it is.
            const VqBox outline = box.isEmpty() ? VqBox({}, 0.0) : box;
            const VqVector3f low(outline.getMin()), high(outline.getMax());
            const std::uint64_t flagAndPadding = 1;
            info.put(low.x, low.y, high.x, high.y, std::uint64_t{0}, box, flagAndPadding);
        }
        writeChunk(SegmentInfo, info);
        writeChunk(SegmentData, count, {&Block::segments});
    }

    Bytes otherInfo() const {
        // The count stands before the entries but is known only after them, so they are collected
        // separately.
        Bytes entries;
        std::int32_t count = 0;
        const auto add = [&](std::int32_t key, const auto& value) {
            // An omitted key isn't counted either, so the count matches the entries that follow.
            if (std::ranges::count(m_options.omittedOtherInfoKeys, key) == 0) {
                entries.put(key, std::int32_t{sizeof value}, value);
                ++count;
            }
        };
        add(NormalizeIntensity, true);
        add(MaxIntensity, m_options.maxIntensity);
        add(MinIntensity, m_options.minIntensity);
        add(RangeImageWidth, m_options.rangeImageWidth);
        add(RangeImageHeight, m_options.rangeImageHeight);
        for (int angle = 0; angle < 4; ++angle)
            add(FirstRangeImageAngle + angle, m_options.rangeImageAngles[angle]);
        add(HasLidarClassification, m_options.lidar);
        if (m_options.lidar) {
            ClassFlags classes{};
            // Merges the blocks' flags here, on one thread, since each block recorded its classes
            // by itself while encoding.
            for (const Block& block : m_blocks)
                std::ranges::transform(classes, block.classes, classes.begin(), std::logical_or());
            add(LidarClasses, classes);
        }
        return Bytes().put(count).append(entries);
    }

    Bytes header() const {
        VqBox cells, bounds;
        for (const Block& block : m_blocks) {
            cells.updateBounds(boxOf(block.cell));
            bounds.updateBounds(block.bounds);
        }
        const ScanOptions& o = m_options;
        Bytes bytes;
        // Text fields have a fixed width: shorter text is filled up with zero bytes, here three of
        // them, and longer text is cut.
        bytes.putText("CVOCT", magicWidth)
            .put(majorVersion, o.minorVersion, o.translation, o.rotation, o.scale, VqVector3d());
        bytes.put(cells, bounds, o.timeStamps ? hasTimeStampsFlag : 0u, o.lidar ? 1u : 0u,
                  std::uint64_t{m_items.size()});
        bytes.put(o.hasRGB, o.hasNormals, o.hasIntensity);
        // Without a given id a new one is made for each build, so two files from the same input
        // then differ here.
        bytes.putText(o.id.empty() ? toUtf8(VqUUID().toLegacyString()) : o.id, idWidth)
            .putText(o.coordinateSystem, coordinateSystemWidth);
        return bytes.put(static_cast<std::uint32_t>(m_slots.size() / slotSize)).append(m_slots);
    }

    void describeBlocks() {
        // The first record follows the 64-bit block count at the head of the chunk.
        std::uint64_t recordOffset = m_built.chunks[BlockRecords].offset + sizeof(std::uint64_t);
        std::uint64_t nodeOffset = m_built.chunks[NodeData].offset;
        for (Block& block : m_blocks) {
            BuiltBlock& built = m_built.blocks.emplace_back();
            built.cell = boxOf(block.cell);
            built.levelCount = block.levelCount;
            // A level shows its own inner nodes and the leaves of all levels down to it. Inner
            // nodes higher up don't count, since each passes its point on to a child. With inner
            // nodes 1, 1, 0 and leaves 0, 2, 2, the sums are 1, 3 and 4, and later levels stay at
            // 4. That many points from the start of the block's order draw it to that level.
            std::partial_sum(block.leafNodes.begin(), block.leafNodes.end(), built.pointsUpToLevel.begin());
            std::ranges::transform(built.pointsUpToLevel, block.innerNodes, built.pointsUpToLevel.begin(), std::plus());
            // Moved out, so nothing may read the block's indices after this.
            built.pointIndices = std::move(block.pointIndices);
            built.recordOffset = recordOffset;
            built.leafOffset = nodeOffset + block.nodeWords.size();
            recordOffset += blockRecordSize;
            nodeOffset = built.leafOffset + block.leaves.size();
        }
    }

    // The source and the options are held by reference and must outlive the builder.
    const PointSource& m_source;
    const ScanOptions& m_options;
    int m_blockBits;
    Millimetres m_origin{};
    std::vector<Item> m_items;
    std::vector<Block> m_blocks;
    LevelCounts m_umbrellaCounts{};
    std::array<Bytes, mostLevels> m_umbrellaLevels;
    std::ofstream m_file;
    Bytes m_slots;
    BuiltScan m_built;
};

} // namespace

BuiltScan buildScan(const std::filesystem::path& path, std::size_t pointCount, const PointSource& source,
                    const ScanOptions& options) {
    return ScanBuilder(pointCount, source, options).write(path);
}

BuiltScan buildScan(const std::filesystem::path& path, std::span<const ScanPoint> points, const ScanOptions& options) {
    // Captures the view and not the points, so the caller's points must stay in place until the
    // build returns.
    const PointSource source = [points](std::size_t index) { return points[index]; };
    return buildScan(path, points.size(), source, options);
}

} // namespace support
