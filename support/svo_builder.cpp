/*
 * Builds an octree file from the paths of its leaves. `Layout` turns the paths into nodes and
 * places these in the slots of slices; `buildSvo` then assembles the header, the information
 * records, the extension and the slice table in `front`. The slices are written before `front`,
 * because the table needs their offsets and compressed sizes, while its own length follows from
 * their number alone.
 */
#include <support/svo_builder.h>

#include <support/random.h>
#include <vistrane/platform/files/file_system.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <stdexcept>

#include <zlib.h>

namespace support {
namespace {

constexpr int octantCount = 8;
constexpr std::uint64_t nodeSize = svoNodeSize;
constexpr std::uint64_t sliceSize = svoSlotsPerSlice * nodeSize;
constexpr char emptyByte = '\xFF';

// A node's descriptor: [spare:8][normal:14][spare:1][leaf:1][child mask:8]. The spare bits hold a pattern.
constexpr std::uint32_t descriptorSpareBits = 0xA5000200;
constexpr int leafShift = 8;
constexpr int normalShift = 10;

// The header's flags.
constexpr std::uint32_t compactFlag = 0x08;
constexpr std::uint32_t compressedFlag = 0x40;

// Appends the raw bytes of each value without padding. The argument's type sets the width, so
// changing a literal from 1 to 1.0 moves all that follows. A string's text must be appended
// separately, as its object would be copied here.
template <class... Values>
std::string bytesOf(const Values&... values) {
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
    return bytes;
}

// Grows a box from the cell's centre to one corner, so octants are numbered as `getCorner` numbers
// corners.
VqBox octantOf(const VqBox& cell, int octant) {
    VqBox part(cell.getCenter(), 0.0);
    part.updateBounds(cell.getCorner(octant));
    return part;
}

/// Lays the nodes out breadth first. Each slice is as long as its last used slot needs.
class Layout {
public:
    // Keeps pointers to the paths and a reference to the options, so both must outlive the layout.
    // `expand` appends children to `nodes` while the loop runs, which makes it a queue and the
    // order breadth first.
    Layout(const std::vector<SvoPath>& leaves, const SvoOptions& options) : m_options(options) {
        nodes.push_back({.cell = options.bounds});
        m_leavesBelow.emplace_back();
        for (const SvoPath& leaf : leaves)
            m_leavesBelow[0].push_back(&leaf);
        for (std::size_t index = 0; index < nodes.size(); ++index)
            expand(index);
    }

    std::vector<BuiltSvoNode> nodes;
    // The first slice starts with a slot for the root, which `takeSlots` does not hand out.
    std::vector<std::string> slices{std::string(nodeSize, emptyByte)};

private:
    void expand(std::size_t index) {
        // Works on a copy, because adding children can move the vector's elements; the copy is
        // stored back at the end.
        BuiltSvoNode node = nodes[index];
        // Colour and normal are derived from the index, so that a mixed-up node shows. Index 300
        // gives the colour 44, 1, 0, 200; index 500 gives the normal 1 + 18,500 % 16,224 = 2,277.
        // Normals stay within 14 bits.
        node.color = {std::uint8_t(index), std::uint8_t(index >> 8), std::uint8_t(index >> 16), 200};
        node.normal = 1 + index * 37 % 16'224;
        // A path that ends here makes the node a leaf, and longer paths through it are dropped.
        // Equal paths share one node.
        node.leaf = std::ranges::any_of(m_leavesBelow[index],
                                        [&](const SvoPath* leaf) { return std::ssize(*leaf) == node.depth; });
        std::array<std::vector<const SvoPath*>, octantCount> below;
        for (const SvoPath* leaf : node.leaf ? std::vector<const SvoPath*>() : m_leavesBelow[index]) {
            below[(*leaf)[node.depth]].push_back(leaf);
            node.childMask |= 1 << (*leaf)[node.depth];
        }

        // For children in octants 0, 2 and 5, the compact form takes three slots in a row;
        // otherwise eight are taken and the children lie at `first` + 0, + 2 and + 5.
        const int first = node.leaf ? 0 : takeSlots(m_options.compact ? std::popcount(node.childMask) : octantCount);
        // Must follow `takeSlots`, which may have opened a new slice.
        const int slice = node.leaf ? 0 : static_cast<int>(slices.size()) - 1;
        for (int octant = 0, found = 0; octant < octantCount; ++octant) {
            if (below[octant].empty())
                continue;
            nodes.push_back({.cell = octantOf(node.cell, octant),
                             .depth = node.depth + 1,
                             .slice = slice,
                             .slot = first + (m_options.compact ? found++ : octant)});
            // Grows in step with `nodes`, so that one index serves both.
            m_leavesBelow.push_back(std::move(below[octant]));
        }

        const std::uint32_t descriptor =
            descriptorSpareBits | node.normal << normalShift | node.leaf << leafShift | node.childMask;
        // The parts must add up to `nodeSize`, or the replacement would shift the slots behind it.
        // The slice number has its high byte first: 258 becomes 0, 1, 2.
        slices[node.slice].replace(node.slot * nodeSize, nodeSize,
                                   bytesOf(descriptor, node.color, std::uint8_t(slice >> 16), std::uint8_t(slice >> 8),
                                           std::uint8_t(slice), std::uint16_t(first)));
        nodes[index] = node;
    }

    /// Returns the first of them, in the last slice.
    int takeSlots(int count) {
        // Siblings must share a slice, since their parent stores one slice and one first slot.
        // With 20 slots for each slice and groups of eight, the first slice holds 1 + 8 + 8 = 17
        // and the next group opens another.
        if (static_cast<int>(slices.back().size() / nodeSize) + count > m_options.slotsPerSlice)
            slices.emplace_back();
        const int first = static_cast<int>(slices.back().size() / nodeSize);
        slices.back().append(count * nodeSize, emptyByte);
        return first;
    }

    const SvoOptions& m_options;
    std::vector<std::vector<const SvoPath*>> m_leavesBelow; ///< For each node.
};

std::string header(const SvoOptions& options, std::int64_t leafCount) {
    const std::uint32_t flags =
        options.otherFlags | (options.compact ? compactFlag : 0) | (options.compressed ? compressedFlag : 0);
    return "ALSVO" + bytesOf(4, 1, options.position, options.rotation, options.scale, options.bounds, 1,
                             VqVector3d(1, 2, 3), leafCount, 7, -0.5, 0.75, flags);
}

void appendInformation(std::string& file, const SvoOptions& options) {
    std::string scan;
    for (const std::string& text : options.texts)
        scan += bytesOf(static_cast<std::int32_t>(text.size())) + text;
    scan += bytesOf(10.0, 20.0, 30.0, 40.0, 50.0);
    const std::array records{scan, bytesOf(true, false, true) + std::string(97, 'x'), options.previewImage};

    file += bytesOf(static_cast<std::int32_t>(records.size()));
    // Record offsets count from the file's start. `resize` pads with zeros but also cuts, so the
    // directory must end before `scanRecordOffset` and the records before `extensionOffset`.
    std::string data;
    for (std::int32_t id = 1000; const std::string& record : records) {
        file += bytesOf(id++, BuiltSvo::scanRecordOffset + data.size(), std::uint64_t{record.size()});
        data += record;
    }
    file.resize(BuiltSvo::scanRecordOffset);
    file += data;
    file.resize(BuiltSvo::extensionOffset);
}

std::string deflated(const std::string& bytes) {
    // Starts as the upper bound for the buffer; `compress2` replaces it with the actual length.
    uLongf size = compressBound(bytes.size());
    std::string stream(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  bytes.size(), Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("a slice cannot be compressed");
    return stream.substr(0, size);
}

} // namespace

// Paths may repeat, so the file can have fewer leaves than `count`.
std::vector<SvoPath> randomSvoLeaves(int count, int depth, unsigned seed) {
    Random random(seed);
    std::vector leaves(count, SvoPath(depth));
    for (SvoPath& leaf : leaves)
        std::ranges::generate(leaf, [&] { return random.integer(0, 7); });
    return leaves;
}

BuiltSvo buildSvo(const std::filesystem::path& path, const std::vector<SvoPath>& leaves, const SvoOptions& options) {
    const Layout layout(leaves, options);
    BuiltSvo built{VqFileSystem::fromNative(path), layout.nodes, 0, {}};

    // Counts the leaf nodes and not the paths, as several paths can end up in one node.
    std::string front = header(options, std::ranges::count(built.nodes, true, &BuiltSvoNode::leaf));
    appendInformation(front, options);
    front += bytesOf(std::uint64_t{options.extension.size()}) + options.extension;
    built.sliceCountOffset = front.size();
    front += bytesOf(static_cast<std::int32_t>(layout.slices.size()));

    constexpr std::size_t tableEntrySize = 16;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The first slice follows the table, whose entries are yet to be appended to `front`.
    std::uint64_t offset = front.size() + tableEntrySize * layout.slices.size();
    for (std::string slice : layout.slices) {
        // With holes, an uncompressed slice is written only up to its last used slot, yet the
        // offset still advances by a full slice.
        if (options.compressed || !options.holes)
            slice.resize(sliceSize, emptyByte);
        if (options.compressed)
            slice = deflated(slice);
        file.seekp(static_cast<std::streamoff>(offset)) << slice;
        built.sliceOffsets.push_back(offset);
        front += bytesOf(offset, static_cast<std::int32_t>(options.compressed ? slice.size() : 0), 0);
        offset += options.compressed ? slice.size() : sliceSize;
    }
    // A stream stays failed after an error, so this also catches failed writes of slices.
    if (!(file.seekp(0) << front << std::flush))
        throw std::runtime_error(path.string() + " cannot be written");
    // Gives the last slice its full length when it was written short. The flush above must come
    // first.
    std::filesystem::resize_file(path, offset);
    return built;
}

} // namespace support
