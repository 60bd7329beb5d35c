#include <vistrane/voxel/rebuild/octree_creator.h>

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/threads/deferred_deletion.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <utility>

namespace Calvenor::Vistrane::ImportExport {

namespace {

constexpr std::uint32_t deepestInsertion = 8;
constexpr std::uint32_t shuffleSeed = 8'675'309;

/// A number up to `last`, each as likely as any other. The standard distributions differ between libraries.
std::uint32_t drawUpTo(std::uint32_t last, std::mt19937& random) {
    const std::uint32_t choices = last + 1;
    while (true) {
        const auto drawn = static_cast<std::uint32_t>(random());
        if (drawn / choices < UINT32_MAX / choices || UINT32_MAX % choices == last)
            return drawn % choices;
    }
}

/// Depth first, a cell before its children and octant 7 before octant 0.
template <class Visit>
void walk(VoxelHelperNode& root, Visit visit) {
    std::vector<VoxelHelperNode*> stack{&root};
    while (!stack.empty()) {
        VoxelHelperNode& cell = *stack.back();
        stack.pop_back();
        visit(cell);
        if (cell.isLeaf)
            continue;
        for (const auto& child : cell.children)
            if (child)
                stack.push_back(child.get());
    }
}

/// The width of a cell on each axis, to the nearest millimetre; none for a box that is empty, not finite, or too wide
/// for a double to count its millimetres.
std::optional<std::array<std::uint64_t, 3>> widthInMillimetres(const VqBox& box) {
    constexpr double widest = 0x1p53;
    if (box.isEmpty())
        return std::nullopt;
    std::array<std::uint64_t, 3> width{};
    const VqVector3d size = box.getSize();
    for (int axis = 0; axis < 3; ++axis) {
        const double millimetres = std::round(size[axis] * 1000.0);
        if (!(millimetres <= widest) || !std::isfinite(box.getMin()[axis]))
            return std::nullopt;
        width[axis] = static_cast<std::uint64_t>(millimetres);
    }
    return width;
}

bool hasOnlyOneLeafBelow(const VoxelHelperNode& cell) {
    if (cell.isLeaf)
        return false;
    std::size_t points = 0;
    for (const auto& child : cell.children) {
        if (child && !child->isLeaf)
            return false;
        points += child ? child->points.size() : 0;
    }
    return points == 1;
}

/// Creates or replaces a file with the bytes of some vectors.
template <class... Values>
bool writeFile(const std::wstring& path, const std::vector<Values>&... parts) {
    VqMemoryMapFile file(path);
    return file.createFileHandle(true) && file.resize(0) &&
           (file.writeFile(parts.data(), std::span(parts).size_bytes()) && ...) && file.closeFileHandle();
}

template <class Item, class Projection>
auto mapped(const std::vector<Item>& items, Projection projection) {
    std::vector<std::remove_cvref_t<std::invoke_result_t<Projection, const Item&>>> values(items.size());
    std::ranges::transform(items, values.begin(), projection);
    return values;
}

} // namespace

VoxelHelperNode& VoxelHelperNode::childAt(int octant) {
    std::unique_ptr<VoxelHelperNode>& child = children[octant];
    if (!child) {
        child = std::make_unique<VoxelHelperNode>();
        for (int axis = 0; axis < 3; ++axis)
            child->place[axis] = 2 * place[axis] + (octant >> axis & 1);
        child->depth = depth + 1;
        child->isLeaf = true;
    }
    return *child;
}

int VoxelHelperNode::childMask() const {
    int mask = 0;
    for (int octant = 0; octant < octantCount; ++octant)
        mask |= (children[octant] != nullptr) << octant;
    return mask;
}

template <class ImportPoint>
VoxelOctreeCreator<ImportPoint>::VoxelOctreeCreator(std::vector<ImportPoint>& records, const std::wstring& stem,
                                                    const std::wstring& folder, const VqBox& box, double leafSize,
                                                    double secondSize, Cancel cancel)
    : m_records(records), m_files(folder, stem), m_leafMillimetres(std::max(leafSize, secondSize) * 1000.0),
      m_cancel(std::move(cancel)), m_root(std::make_unique<Cell>()), m_minimum(box.getMin()),
      m_width(widthInMillimetres(box)), m_millimetres(records.size()) {}

template <class ImportPoint>
VoxelOctreeCreator<ImportPoint>::~VoxelOctreeCreator() {
    // Run where it stands rather than handed over: a handover would allocate, and the creator may go while a
    // `std::bad_alloc` unwinds.
    VqGenericDeleteOperation<Cell>(std::move(m_root)).execute();
}

template <class ImportPoint>
bool VoxelOctreeCreator<ImportPoint>::build() {
    shufflePoints(m_records);
    for (std::uint32_t index = 0; index < m_records.size(); ++index) {
        if (isCancelled())
            return false;
        insertPoint(index);
    }
    return splitLeaves() && mergeSparseNodes() && flattenTree();
}

template <class ImportPoint>
void VoxelOctreeCreator<ImportPoint>::shufflePoints(std::vector<ImportPoint>& records) {
    std::mt19937 random(shuffleSeed);
    for (std::uint32_t index = 1; index < records.size(); ++index)
        std::swap(records[index], records[drawUpTo(index, random)]);
}

template <class ImportPoint>
void VoxelOctreeCreator<ImportPoint>::insertPoint(std::uint32_t index) {
    m_millimetres[index] = m_records[index].millimetresFrom(m_minimum);
    Cell* cell = m_root.get();
    while (!cell->isLeaf) {
        const int octant = octantOf(*cell, index);
        if (!cell->children[octant]) {
            Cell& child = cell->childAt(octant);
            child.isLeaf = child.depth == deepestInsertion || hasLeafSize(child);
        }
        cell = cell->children[octant].get();
    }
    cell->points.push_back(index);
}

template <class ImportPoint>
std::vector<VoxelHelperNode*> VoxelOctreeCreator<ImportPoint>::collectNodes(Collect mode) const {
    std::vector<Cell*> cells;
    walk(*m_root, [&](Cell& cell) {
        if (mode == Collect::CrowdedLeaves ? cell.points.size() > 1 : hasOnlyOneLeafBelow(cell))
            cells.push_back(&cell);
    });
    return cells;
}

template <class ImportPoint>
bool VoxelOctreeCreator<ImportPoint>::splitLeaves() {
    if (!m_width)
        return false;
    while (!isCancelled()) {
        const std::vector<Cell*> crowded = collectNodes(Collect::CrowdedLeaves);
        if (crowded.empty())
            return true;
        if (!std::ranges::all_of(crowded, [this](Cell* cell) { return splitLeaf(*cell); }))
            return false;
    }
    return false;
}

// At depth d, cell k of an axis W millimetres wide spans k W / 2^d to (k + 1) W / 2^d, so a position of p millimetres
// lies in its upper half when p 2^(d + 1) >= (2 k + 1) W: integers decide it exactly, wherever the cell lies. The left
// side stays below 2^50; where the right one would not fit, it is larger.
template <class ImportPoint>
int VoxelOctreeCreator<ImportPoint>::octantOf(const Cell& cell, std::uint32_t index) const {
    const Millimetres width = m_width.value_or(Millimetres{});
    int octant = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint64_t odd = 2 * std::uint64_t{cell.place[axis]} + 1;
        const std::uint64_t scaled = std::uint64_t{m_millimetres[index][axis]} << (cell.depth + 1);
        const bool upper = width[axis] == 0 || (odd <= UINT64_MAX / width[axis] && scaled >= odd * width[axis]);
        octant |= upper << axis;
    }
    return octant;
}

template <class ImportPoint>
bool VoxelOctreeCreator<ImportPoint>::hasLeafSize(const Cell& cell) const {
    const double leafWidth = std::ldexp(m_leafMillimetres, static_cast<int>(cell.depth));
    return std::ranges::all_of(m_width.value_or(Millimetres{}),
                               [&](std::uint64_t width) { return static_cast<double>(width) <= leafWidth; });
}

// Within a leaf's size, position no longer tells points apart: they are dealt out in turn, so that each level parts
// them eightfold. A point beyond a side of the box stays in the cell at that side, and is dealt out there.
template <class ImportPoint>
bool VoxelOctreeCreator<ImportPoint>::splitLeaf(Cell& cell) {
    if (cell.depth == finestLevel)
        return false;
    const bool dealsOut = hasLeafSize(cell);
    cell.isLeaf = false;
    int turn = 0;
    for (const std::uint32_t index : std::exchange(cell.points, {})) {
        const int octant = dealsOut ? turn++ % Cell::octantCount : octantOf(cell, index);
        cell.childAt(octant).points.push_back(index);
    }
    return true;
}

template <class ImportPoint>
bool VoxelOctreeCreator<ImportPoint>::mergeSparseNodes() {
    while (!isCancelled()) {
        const std::vector<Cell*> sparse = collectNodes(Collect::SparseParents);
        if (sparse.empty())
            return true;
        for (Cell* cell : sparse)
            mergeNode(*cell);
    }
    return false;
}

template <class ImportPoint>
void VoxelOctreeCreator<ImportPoint>::mergeNode(Cell& cell) {
    for (const auto& child : cell.children)
        if (child)
            cell.points.insert(cell.points.end(), child->points.begin(), child->points.end());
    cell.isLeaf = true;
    VqMemory::delayedDelete(std::make_unique<VqPtrContainerDeleteOperation<Cell::Children>>(std::move(cell.children)));
}

template <class ImportPoint>
bool VoxelOctreeCreator<ImportPoint>::flattenTree() {
    // No level has more cells than there are points, so this bounds the child indices too.
    if (m_records.empty() || m_records.size() - 1 > VoxelInteriorNode::maximumIndex)
        return false;

    m_nodeWords.clear();
    m_innerNodes = m_leafNodes = {};
    m_levelCount = 0;
    // Level by level, so `cells` and the node words share their indices.
    std::vector<Cell*> cells{m_root.get()};
    std::vector<std::size_t> levelEnds;
    for (std::size_t at = 0; at < cells.size(); ++m_levelCount) {
        const std::size_t levelEnd = levelEnds.emplace_back(cells.size());
        for (; at < levelEnd; ++at) {
            const Cell& cell = *cells[at];
            if (cell.points.size() > 1)
                return false;
            ++(cell.isLeaf ? m_leafNodes : m_innerNodes)[m_levelCount];
            VoxelInteriorNode& word = m_nodeWords.emplace_back();
            word.setIndexToChild(static_cast<int>(cell.isLeaf ? cell.points.front() : cells.size() - levelEnd));
            word.setChildInfo(cell.childMask());
            word.setLeafInfo(cell.isLeaf);
            for (const auto& child : cell.children)
                if (child)
                    cells.push_back(child.get());
        }
    }
    orderCoarseToFine(cells, levelEnds);
    return true;
}

// A cell stands for the earliest of its points in the shuffled order, which is the choice of one of its children too:
// each level is a random pick within each of its cells, and the levels nest. A point goes to the coarsest level whose
// cell it stands for. Of points at one position, only one stands for the cells that hold them all; the others come
// with the levels that deal them out.
template <class ImportPoint>
void VoxelOctreeCreator<ImportPoint>::orderCoarseToFine(std::span<Cell* const> cells,
                                                        std::span<const std::size_t> levelEnds) {
    std::vector<std::uint32_t> chosen(cells.size());
    for (std::size_t at = cells.size(); at-- > 0;) {
        const VoxelInteriorNode word = m_nodeWords[at];
        if (word.getLeafInfo()) {
            chosen[at] = cells[at]->points.front();
            continue;
        }
        const std::size_t levelEnd = *std::ranges::upper_bound(levelEnds, at);
        const auto first = chosen.begin() + static_cast<std::ptrdiff_t>(levelEnd + word.getChildIndex());
        chosen[at] = *std::min_element(first, first + std::popcount(static_cast<unsigned>(word.getChildInfo())));
    }

    constexpr std::uint8_t noLevel = UINT8_MAX;
    std::vector<std::uint8_t> firstLevel(m_records.size(), noLevel);
    std::array<std::uint32_t, maxLevelCount + 1> levelStarts{};
    for (std::size_t at = 0, level = 0; at < cells.size(); ++at) {
        level += at == levelEnds[level];
        if (std::uint8_t& first = firstLevel[chosen[at]]; first == noLevel) {
            first = static_cast<std::uint8_t>(level);
            ++levelStarts[level + 1];
        }
    }
    std::partial_sum(levelStarts.begin(), levelStarts.end(), levelStarts.begin());

    std::vector<std::uint32_t> places(m_records.size());
    for (std::uint32_t index = 0; index < places.size(); ++index)
        places[index] = levelStarts[firstLevel[index]]++;
    for (std::size_t at = 0; at < cells.size(); ++at) {
        if (!cells[at]->isLeaf)
            continue;
        std::uint32_t& point = cells[at]->points.front();
        point = places[point];
        m_nodeWords[at].setIndexToChild(static_cast<int>(point));
    }
    // In place, as a block's records are the most of what a rebuild holds.
    for (std::uint32_t index = 0; index < places.size(); ++index) {
        while (places[index] != index) {
            const std::uint32_t place = places[index];
            std::swap(m_records[index], m_records[place]);
            std::swap(places[index], places[place]);
        }
    }
}

template <class ImportPoint>
bool VoxelOctreeCreator<ImportPoint>::writeTempFiles(OctreeIntermediateNode<ImportPoint>& summary) const {
    const auto leaves = mapped(m_records, [&](const ImportPoint& point) { return point.toRecord(m_minimum); });

    summary.pointCount = static_cast<std::uint32_t>(leaves.size());
    summary.levelCount = m_levelCount;
    summary.innerNodes = m_innerNodes;
    summary.leafNodes = m_leafNodes;
    summary.nodeDataSize =
        static_cast<std::uint32_t>(std::span(m_nodeWords).size_bytes() + std::span(leaves).size_bytes());
    return writeFile(m_files.nodeData, m_nodeWords, leaves) &&
           writeFile(m_files.segments, mapped(m_records, &ImportPoint::segment)) &&
           writeFile(m_files.timeStamps, mapped(m_records, &ImportPoint::timeStamp));
}

template class VoxelOctreeCreator<BasicOctreeImportPoint>;

} // namespace Calvenor::Vistrane::ImportExport
