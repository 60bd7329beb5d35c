#include <support/saved_state.h>
#include <tests/fuzz/scene_work.h>
#include <tests/fuzz/steps.h>
#include <tests/fuzz/targets.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/selection_elements.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <utility>

namespace fuzz {
namespace {

constexpr int regionCount = 4;
/// Bounds on one input, which keep its work to a few milliseconds.
constexpr std::size_t poolSize = 8, rememberedPoints = 16, largestGroup = 48 << 10, largestCopy = 1 << 12;
/// A tool added by any route may be saved once in its target and once in each region that gives its points up, with
/// the nodes that join it: the saved state may grow by this many times the tool's own saved size, and no more.
constexpr std::size_t growthPerSavedByte = 2 * (regionCount + 3), bytesOfANode = 256;
/// The tree nodes that one added tool may bring, counted once however many trees share them; far above what a tool
/// brings, so that a state that grows out of proportion is stopped long before it takes all the time or memory.
constexpr std::size_t nodesPerTool = 64;

/// What a step does. Any byte names one, so that a mutation of a kind gives another step.
enum class Call : std::uint8_t {
    Commit,
    Undo,
    Hide,
    Lock,
    Clip,
    PopClip,
    MergeIntoRegion,
    MergeIntoDeletion,
    AddToDeletionTree,
    AddToRegion,
    ReplaceDeletion,
    LimitBox,
    Frames,
    Reopen,
    Select,
    CopyRegions,
    ListTools,
    SweepStrokes,
    IntoSavedTree,
    MergeRegion,
    WalkWritable,
    CopyTreeBack,
    Count
};

/// After these, an undo would take away something other than the last commit.
constexpr bool changesTreesBesideCommits(Call call) {
    return call == Call::MergeIntoRegion || call == Call::MergeIntoDeletion || call == Call::AddToDeletionTree ||
           call == Call::AddToRegion || call == Call::ReplaceDeletion || call == Call::Select ||
           call == Call::CopyRegions || call == Call::SweepStrokes || call == Call::IntoSavedTree ||
           call == Call::MergeRegion || call == Call::WalkWritable || call == Call::CopyTreeBack;
}

enum class Shape : std::uint8_t {
    Spheres,
    SlabThroughPoints,
    SlabOfPlane,
    HalfSpaces,
    Box,
    Rectangle,
    Lasso,
    Octree,
    Group,
    WithoutVolume,
    Count
};

/// Where a point comes from.
enum class Source : std::uint8_t { Picked, Repeated, OnALine, FarAway, Anywhere, BesideAPoint, Count };

/// Numbers that one byte gives: 0 to 127 stand for (byte - 64) / 8, the next 32 for these with either sign, the 16
/// after them for the specials, the next 79 for (byte - 215) / 64, and 255 for the eight bytes that follow it.
constexpr double magnitudes[] = {1e-9, 1e-6, 1e-4, 1e-3, 0.01, 0.1, 0.25, 1, 2, 5, 10, 100, 1e4, 1e6, 1e9, 1e200};
constexpr double specials[] = {0.0,      -0.0,    INFINITY, -INFINITY, NAN,     1e-300,  -1e-300, DBL_MAX,
                               -DBL_MAX, DBL_MIN, 0.1,      0.2,       1.0 / 3, 2.0 / 3, 1e-12,   1.5};
constexpr std::uint8_t firstMagnitude = 128, firstSpecial = 160, firstFine = 176, raw = 255;
constexpr double farther[] = {1e3, 1e5, 1e7, 1e9};
constexpr int targets[] = {0, 1, 2, 3, 4, DELETION_LAYER, MAX_LAYERS};

/// Reads a step's operands; past their end every byte reads as 0.
class Operands {
public:
    explicit Operands(std::string_view bytes) : m_bytes(bytes) {}

    std::uint8_t byte() {
        if (m_bytes.empty())
            return 0;
        const auto value = static_cast<std::uint8_t>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return value;
    }
    int below(int count) { return byte() % count; }
    bool flag() { return byte() & 1; }
    /// A union, a subtraction or an intersection.
    Flag joinFlag() { return static_cast<Flag>(below(static_cast<int>(Flag::Intersection) + 1)); }
    std::uint16_t word() {
        const int low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }
    double real() {
        const std::uint8_t value = byte();
        if (value < firstMagnitude)
            return (value - 64) / 8.0;
        if (value < firstSpecial)
            return (value & 16 ? -1 : 1) * magnitudes[value & 15];
        if (value < firstFine)
            return specials[value & 15];
        if (value < raw)
            return (value - 215) / 64.0;
        std::array<char, sizeof(double)> bytes{};
        for (char& each : bytes)
            each = static_cast<char>(byte());
        double number = 0;
        std::memcpy(&number, bytes.data(), sizeof number);
        return number;
    }
    VqVector3d vector() {
        const double x = real(), y = real();
        return {x, y, real()};
    }
    template <class Enum>
    Enum choice() {
        return static_cast<Enum>(below(static_cast<int>(Enum::Count)));
    }

private:
    std::string_view m_bytes;
};

void addScans(Scene& scene) {
    static const support::ScratchFolder folder;
    static const support::BuiltScan built[] = {
        support::buildScan(folder / "room.scan", support::randomPoints(60, VqBox({0, 0, 0}, {8, 8, 2}), 1),
                           {.blockSize = 2.048, .id = "room"}),
        support::buildScan(
            folder / "field.scan", support::randomPoints(60, VqBox({0, 0, 0}, {8, 8, 2}), 2),
            {.lidar = true, .blockSize = 2.048, .translation = {3, -1, 0.2}, .rotation = {0, 0, 20}, .id = "field"}),
    };
    for (const support::BuiltScan& scan : built)
        scene.addScan(scan.path);
}

/// A scene of the two scans, all their points loaded, in the frames given.
std::unique_ptr<Scene> openScene(const VqVector3d& geoReference, const VqTransform& toGlobalFromWorld) {
    auto scene = std::make_unique<Scene>();
    addScans(*scene);
    scene->setFrames(geoReference, toGlobalFromWorld);
    scene->loadEverything();
    return scene;
}

std::size_t savedSize(const alPointSelect& tool) {
    CvqpImpFilter element;
    tool.onSave(&element);
    return support::toXml(element).size() + bytesOfANode;
}

/// Deletion's tree, to look at. A check reads it through this alone: the writable tree would mark deletion as one that
/// may have shrunk, and its writable root takes its own copy of the parts that it shares, so that a check made that way
/// would change the state that it checks and see a copy that it made itself.
const OperationTree& deletionTree(Scene& scene) {
    return *std::as_const(scene.deletion()).getImpOperationTree();
}

/// Each point's answer from each region, from deletion and from the clip stack.
std::vector<std::vector<int>> answers(Scene& scene) {
    std::vector<const EngineSpatialFilter*> filters;
    for (int value = 0; value <= scene.regions().getNumUserRegions(); ++value)
        filters.push_back(scene.region(value).getOperationTree());
    filters.push_back(&deletionTree(scene));
    filters.push_back(scene.clips().getImpFilter());
    return heldByEach(filters, scene.points());
}

/// Whether each point is clipped once the passes have run, and the region of each that is not. A pass leaves a
/// clipped point's region as it was.
std::vector<int> appliedState(Scene& scene) {
    constexpr int clipped = -1;
    scene.clips().applyClipNodeListEffect(scene.project());
    scene.apply();
    return scene.each([](const PointState& point) { return point.clipped ? clipped : point.region; });
}

/// The tree nodes below the roots, each counted once, up to `limit` and one.
std::size_t nodeCount(std::vector<const OperationTreeNode*> open, std::size_t limit) {
    std::unordered_set<const OperationTreeNode*> seen;
    while (!open.empty() && seen.size() <= limit) {
        const OperationTreeNode* node = open.back();
        open.pop_back();
        if (node && seen.insert(node).second) {
            open.push_back(node->getLeftChild());
            open.push_back(node->getRightChild());
        }
    }
    return seen.size();
}

std::vector<const OperationTreeNode*> regionRoots(const PointRegionManager& regions) {
    std::vector<const OperationTreeNode*> roots;
    for (int value = 0; value <= regions.getNumUserRegions(); ++value)
        roots.push_back(regions.getLayerByValue(value)->getOperationTree()->getRootNode());
    return roots;
}

/// The tree nodes of all regions and of deletion, each counted once, up to `limit` and one.
std::size_t nodeCount(Scene& scene, std::size_t limit) {
    std::vector<const OperationTreeNode*> roots = regionRoots(scene.regions());
    roots.push_back(deletionTree(scene).getRootNode());
    return nodeCount(roots, limit);
}

/// What a state may grow by.
struct Growth {
    std::size_t nodes = 0, bytes = 0;
};

/// What a copy of `tree` may add, joined to another tree: a join, the nodes that are the tree's own, the nodes that
/// stand for the parts that it shares included, and the tools of its own leaves. A copy refers to the parts that the
/// tree shares rather than holding them again.
Growth copyOf(const OperationTree& tree) {
    Growth growth{1, bytesOfANode};
    std::vector<const OperationTreeNode*> open{tree.getRootNode()};
    while (!open.empty()) {
        const OperationTreeNode* node = open.back();
        open.pop_back();
        if (!node)
            continue;
        ++growth.nodes;
        growth.bytes += bytesOfANode;
        if (node->getSharedPart())
            continue;
        if (const alPointSelect* tool = node->getTool())
            growth.bytes += savedSize(*tool);
        open.push_back(node->getLeftChild());
        open.push_back(node->getRightChild());
    }
    return growth;
}

/// The nodes of the parts that `tree` shares, each counted once: what the tree may take its own copy of.
std::size_t nodesOfSharedParts(const OperationTree& tree) {
    return nodeCount({tree.getRootNode()}, SIZE_MAX) - (copyOf(tree).nodes - 1);
}

/// What `tree` saves by itself, each part that it shares written once.
std::size_t savedSize(const OperationTree& tree) {
    CvqpOperationTree element;
    tree.onSave(&element);
    return support::toXml(element).size();
}

/// The number of tools that each region's tree and deletion's list, a shared part's once in each.
std::vector<std::size_t> toolCounts(Scene& scene) {
    std::vector<std::size_t> counts;
    for (int value = 0; value <= scene.regions().getNumUserRegions(); ++value)
        counts.push_back(scene.region(value).getOperationTree()->getTools().size());
    counts.push_back(deletionTree(scene).getTools().size());
    return counts;
}

alTriangleSelectionVolume prism(const VqVector3d& a, const VqVector3d& b, const VqVector3d& c,
                                const VqVector3d& sweep) {
    return alTriangleSelectionVolume::fromCorners({a + sweep, b + sweep, c + sweep}, {a - sweep, b - sweep, c - sweep});
}

/// Drives one scene through the steps of an input, as a host would, and checks after them what the engine promises.
class Session {
public:
    Session() : m_scene(openScene({}, {})) {
        m_scene->addRegions(regionCount);
        static const std::size_t emptySize = saveEditing(*m_scene).size();
        startFrom(emptySize);
    }

    void run(const StepView& step) {
        Operands in(step.operands);
        const auto call = static_cast<Call>(step.kind % static_cast<int>(Call::Count));
        if (changesTreesBesideCommits(call))
            m_history.clear();
        switch (call) {
        case Call::Commit:
            commit(in);
            break;
        case Call::Undo:
            undo();
            break;
        case Call::Hide:
        case Call::Lock: {
            alLayer& region = m_scene->region(in.below(regionCount + 1));
            if (call == Call::Hide)
                region.setLayerVisible(!region.getLayerVisible());
            else
                region.setLayerLocked(!region.isLayerLocked());
            break;
        }
        case Call::Clip:
            clip(in);
            break;
        case Call::PopClip:
            m_scene->clips().popBackClipNode();
            break;
        case Call::MergeIntoRegion: {
            const int value = in.below(regionCount + 1);
            const bool checked = in.flag();
            const auto flag = in.joinFlag();
            const OperationTree merged = tree(in);
            if (checked)
                m_scene->regions().addSelectionNodeToLayer(value, merged, flag);
            else
                m_scene->region(value).mergeSelectionNode(merged, flag);
            break;
        }
        case Call::MergeIntoDeletion: {
            const auto flag = in.joinFlag();
            m_scene->deletion().mergeSelectionNode(tree(in), flag);
            break;
        }
        case Call::AddToDeletionTree: {
            const auto flag = in.joinFlag();
            m_scene->deletion().getImpOperationTree()->addNode(*added(makeTool(in)), flag);
            break;
        }
        case Call::AddToRegion: {
            alLayer& region = m_scene->region(in.below(regionCount + 1));
            const auto flag = in.joinFlag();
            region.addToLayer(added(makeTool(in)), flag);
            break;
        }
        case Call::ReplaceDeletion:
            m_scene->deletion().setImpOperationTree(tree(in));
            break;
        case Call::LimitBox:
            placeLimitBox(in);
            break;
        case Call::Frames:
            moveFrames(in);
            break;
        case Call::Reopen:
            reopen();
            break;
        case Call::Select:
            select(in);
            break;
        case Call::CopyRegions:
            copyRegions(in);
            break;
        case Call::ListTools:
            listTools();
            break;
        case Call::SweepStrokes:
            sweepStrokes(in);
            break;
        case Call::IntoSavedTree:
            intoSavedTree(in);
            break;
        case Call::MergeRegion:
            mergeRegion(in);
            break;
        case Call::WalkWritable:
            walkWritable(in);
            break;
        case Call::CopyTreeBack:
            copyTreeBack(in);
            break;
        default:
            break;
        }
        requireGrowsWithTheCommits();
    }

    /// Saves, reads back and loads into a fresh scene in the same frames, and requires that every point gets the same
    /// answer there, that the passes give it the same state, that saving again gives the same text, that the trees
    /// read back are no larger than those saved and list no more tools, and that the saved size grew no faster than
    /// the work done. The fresh scene then takes the place of this one. The host makes no tool or node by hand, so
    /// whatever the save says it left out must not change a point's answer: no point is deleted after reopening that
    /// was not before, and no deletion comes back. A save that is refused leaves the host with the state that it has.
    void reopen() {
        std::size_t leftOut = 0;
        CvqpPointCloudSegmentList element;
        if (!m_scene->editing().onSave(&element, &leftOut))
            return;
        const std::string saved = support::toXml(element);
        require(saved.size() <= m_baseSize + growthPerSavedByte * m_addedBytes,
                "the saved size grows no faster than the work done");
        auto record = support::readEditingState(saved);
        require(record.has_value(), "the saved editing state can be read");
        auto fresh = openScene(m_scene->getGeoReference(), m_scene->getToGlobalFromWorldTransform());
        require(fresh->editing().onLoad(&*record, false, false), "the saved editing state loads");
        fresh->editing().updateSelectionVolumes(fresh->worldToGlobal());

        require(fresh->regions().getNumUserRegions() == m_scene->regions().getNumUserRegions() &&
                    fresh->clips().getClipNodeNum() == m_scene->clips().getClipNodeNum(),
                "every region and clip node reads back");
        require(answers(*fresh) == answers(*m_scene), "every point gets the same answer after reopening");
        require(appliedState(*fresh) == appliedState(*m_scene), "the passes give every point the same state");
        require(nodeCount(*fresh, SIZE_MAX) <= nodeCount(*m_scene, SIZE_MAX),
                "the trees read back are no larger than those saved");
        const std::vector<std::size_t> listed = toolCounts(*m_scene), listedAfter = toolCounts(*fresh);
        require(std::ranges::equal(listedAfter, listed, std::less_equal{}),
                "the trees read back list no more tools than those saved");
        if (leftOut == 0)
            requireSameRecord(saved, saveEditing(*fresh));

        m_scene = std::move(fresh);
        m_pool.clear();
        m_history.clear();
        m_snapshot.reset();
        startFrom(saved.size());
        if (leftOut > 0) {
            // The rest read back, and the state read back must now come back whole.
            std::size_t leftOutAgain = 0;
            saveEditing(*m_scene, &leftOutAgain);
            require(leftOutAgain == 0, "a state read back from a save holds nothing that its save leaves out");
            reopen();
        }
    }

private:
    struct Made {
        Tool tool;
        std::size_t savedSize;
    };
    struct Commit {
        Tool tool;
        int target;
        std::optional<std::vector<int>> layers;
        std::array<bool, regionCount + 1> takeable;
    };

    void startFrom(std::size_t savedSize) {
        m_baseSize = savedSize;
        m_addedBytes = 0;
        m_addedTools = 0;
        m_addedNodes = 0;
        m_baseNodes = nodeCount(*m_scene, SIZE_MAX);
        refreshPositions();
    }

    void refreshPositions() {
        m_positions.clear();
        for (const PointState& point : m_scene->points())
            m_positions.push_back(point.position);
        m_recent.clear();
    }

    /// Counts a tool as added to the state by some route.
    alPointSelect* added(Made& made) {
        m_addedBytes += made.savedSize;
        ++m_addedTools;
        return made.tool.get();
    }

    /// Counts a copy of `tree` as added to the state, and gives the nodes that the state may hold once the copy is
    /// in; nothing for a copy out of proportion, which is not to be made.
    std::optional<std::size_t> addedCopyOf(const OperationTree& tree) {
        const Growth growth = copyOf(tree);
        if (growth.nodes > largestCopy)
            return std::nullopt;
        m_addedNodes += growth.nodes;
        m_baseSize += growth.bytes;
        return nodeCount(*m_scene, SIZE_MAX) + growth.nodes;
    }

    /// For a step that copies nodes into the state, whose own bound is far tighter than that of all the steps.
    void requireHoldsAtMost(std::size_t nodes, const char* promise) {
        require(nodeCount(*m_scene, nodes) <= nodes, promise);
    }

    void requireGrowsWithTheCommits() {
        const std::size_t limit = m_baseNodes + m_addedNodes + nodesPerTool * (m_addedTools + 1);
        require(nodeCount(*m_scene, limit) <= limit, "the editing state grows no faster than the commits");
    }

    // Points

    VqVector3d picked(Operands& in) { return m_positions[in.word() % m_positions.size()]; }
    VqVector3d earlier(Operands& in) {
        return m_recent.empty() ? picked(in) : m_recent[in.below(static_cast<int>(m_recent.size()))];
    }
    /// Whatever the host picked, plus an offset of the size that follows it.
    VqVector3d pickedPlus(Operands& in, double scale) {
        const VqVector3d base = picked(in), offset = in.vector();
        return base + offset * scale;
    }

    VqVector3d point(Operands& in) {
        VqVector3d made;
        switch (in.choice<Source>()) {
        case Source::Picked:
            made = picked(in);
            break;
        case Source::Repeated:
            made = earlier(in);
            break;
        case Source::OnALine: {
            const VqVector3d a = earlier(in), b = earlier(in);
            made = a + (b - a) * in.real();
            break;
        }
        case Source::FarAway: {
            const int reach = in.below(std::size(farther));
            made = pickedPlus(in, farther[reach]);
            break;
        }
        case Source::Anywhere:
            made = in.vector();
            break;
        default:
            made = pickedPlus(in, 1);
            break;
        }
        if (m_recent.size() == rememberedPoints)
            m_recent.erase(m_recent.begin());
        m_recent.push_back(made);
        return made;
    }

    /// Turned about all three axes, and scaled by the given amounts or by one.
    VqTransform frame(Operands& in) {
        const VqVector3d degrees = in.vector();
        const VqVector3d scale = in.flag() ? in.vector() : VqVector3d(1, 1, 1);
        return VqTransform(VqRotationMatrix(degrees, scale), point(in));
    }

    /// Through a point with a normal, or from its coefficients as they are.
    XoGePlane planeFrom(Operands& in) {
        if (in.flag()) {
            const VqVector3d origin = point(in), normal = in.vector();
            return XoGePlane(XoGePoint3d(origin.x, origin.y, origin.z), XoGeVector3d(normal.x, normal.y, normal.z));
        }
        const double a = in.real(), b = in.real(), c = in.real();
        return XoGePlane(a, b, c, in.real());
    }

    alTriangleSelectionVolume prismFrom(Operands& in) {
        const VqVector3d a = point(in), b = point(in), c = point(in);
        return prism(a, b, c, in.flag() ? in.vector() : VqVector3d(0, 0, 20));
    }

    // Tools

    Made& makeTool(Operands& in) {
        const auto shape = in.choice<Shape>();
        const int type = in.below(4) == 3 ? 1 : alPointSelect::adding;
        Tool tool = shape == Shape::Group ? group(in, type) : volumeTool(shape, in, type);
        if (shape != Shape::Group)
            listScans(*tool, in.below(4));
        return pooled(std::move(tool));
    }

    /// The tool of unassigned points, which no saved tree takes, alone or in a group.
    Made& unassignedTool(Operands& in) {
        Tool tool = std::make_unique<UnassignedPointSelect>(m_scene.get());
        listScans(*tool, in.below(4));
        return pooled(std::move(tool));
    }

    Made& pooled(Tool tool) {
        if (m_pool.size() == poolSize)
            m_pool.erase(m_pool.begin());
        const std::size_t size = savedSize(*tool);
        return m_pool.emplace_back(Made{std::move(tool), size});
    }

    void listScans(alPointSelect& tool, int which) {
        for (int index = 0; index < 2; ++index)
            if (which == 0 || which == index + 1)
                tool.addTree(&m_scene->scan(index));
    }

    Tool volumeTool(Shape shape, Operands& in, int type) {
        Scene* scene = m_scene.get();
        switch (shape) {
        case Shape::Spheres: {
            std::vector<alSphereSelectionVolume> spheres;
            for (int count = 1 + in.below(3); count > 0; --count) {
                const VqVector3d center = point(in);
                spheres.push_back({center, in.flag() ? center.distanceTo(point(in)) : in.real()});
            }
            return std::make_unique<alSphereSelect>(scene, type, spheres);
        }
        case Shape::SlabThroughPoints: {
            const VqVector3d through[] = {point(in), point(in), point(in)};
            auto slab = std::make_unique<alPlaneSelect>(scene, type, through, in.real());
            if (in.flag()) { // out to a point, which lies on its border
                const VqVector3d border = point(in);
                slab->setPlaneThickness(std::abs(slab->getPlane().signedDistanceTo({border.x, border.y, border.z})));
            }
            return slab;
        }
        case Shape::SlabOfPlane: {
            const XoGePlane plane = planeFrom(in);
            return std::make_unique<alPlaneSelect>(scene, type, plane, in.real());
        }
        case Shape::HalfSpaces: {
            std::vector<XoGePlane> planes;
            for (int count = 1 + in.below(4); count > 0; --count)
                planes.push_back(planeFrom(in));
            return std::make_unique<MultiPlaneSelect>(scene, type, planes);
        }
        case Shape::Box: {
            if (in.flag()) {
                const VqTransform placed = frame(in);
                return std::make_unique<MultiPlaneSelect>(scene, type, VqOrientedBoundingBox(placed, in.vector()));
            }
            VqBox corners;
            corners.updateBounds(point(in));
            corners.updateBounds(point(in));
            return std::make_unique<MultiPlaneSelect>(scene, type, VqOrientedBoundingBox(corners));
        }
        case Shape::Rectangle: {
            auto rectangle = std::make_unique<alRectanglePointSelect>(scene, type);
            const alTriangleSelectionVolume first = prismFrom(in);
            rectangle->setRectangleVolumes({first, prismFrom(in)});
            return rectangle;
        }
        case Shape::Lasso: {
            auto lasso = std::make_unique<alLassoPointSelect>(scene, type);
            std::vector<alTriangleSelectionVolume> volumes;
            for (int count = 1 + in.below(4); count > 0; --count)
                volumes.push_back(prismFrom(in));
            lasso->setVolumes(volumes);
            return lasso;
        }
        case Shape::Octree: {
            auto octree = std::make_unique<OctreeSelect>(scene, type);
            const VqVector3d corner = point(in);
            const double size = in.real();
            const int depth = in.below(12);
            const VqVector3d far = corner + VqVector3d(size, size, size);
            if (!(size >= 0) || !corner.isFinite() || !far.isFinite() || !((corner + far) / 2).isFinite())
                return octree; // no cube to build cells in
            VqOctreeStructureVec::Builder cells(corner, size, depth);
            for (int count = 1 + in.below(6); count > 0; --count) {
                const VqVector3d inCell = point(in);
                cells.addCell(inCell, in.below(depth + 1));
            }
            octree->setFilter(cells.build());
            return octree;
        }
        default:
            return withoutVolume(in.below(8), type);
        }
    }

    /// A tool whose volume the host never set, or the tool of unassigned points, which has none.
    Tool withoutVolume(int which, int type) {
        Scene* scene = m_scene.get();
        Tool tool;
        switch (which) {
        case 0:
            tool = std::make_unique<alPlaneSelect>(scene);
            break;
        case 1:
            tool = std::make_unique<alSphereSelect>(scene);
            break;
        case 2:
            tool = std::make_unique<OctreeSelect>(scene);
            break;
        case 3:
            tool = std::make_unique<OctreeSelect>(scene, type);
            break;
        case 4:
            tool = std::make_unique<alRectanglePointSelect>(scene, type);
            break;
        case 5:
            tool = std::make_unique<alLassoPointSelect>(scene, type);
            break;
        case 6:
            tool = std::make_unique<UnassignedPointSelect>(scene, type);
            break;
        default:
            tool = std::make_unique<MultiPlaneSelect>(scene);
            break;
        }
        tool->setSelectionType(type);
        return tool;
    }

    /// Tools made before, each adding or taking away; fewer when they would be out of proportion.
    Tool group(Operands& in, int type) {
        std::vector<alPointSelect*> members;
        std::size_t size = 0;
        for (int count = 1 + in.below(3); count > 0 && !m_pool.empty(); --count) {
            Made& member = m_pool[in.below(static_cast<int>(m_pool.size()))];
            member.tool->setSelectionType(in.below(2));
            if ((size += member.savedSize) <= largestGroup)
                members.push_back(member.tool.get());
        }
        return std::make_unique<MultiPointSelect>(m_scene.get(), type, members);
    }

    OperationTree tree(Operands& in) {
        OperationTree made;
        for (int count = 1 + in.below(3); count > 0; --count) {
            const auto flag = in.joinFlag();
            made.addNode(*added(makeTool(in)), flag);
        }
        return made;
    }

    // Calls

    void commit(Operands& in) {
        const int target = targets[in.below(std::size(targets))];
        const std::uint8_t listed = in.byte();
        std::optional<std::vector<int>> layers;
        if (!(listed & 0x80)) {
            layers.emplace();
            for (int value = 0; value <= regionCount; ++value)
                if (listed & 1 << value)
                    layers->push_back(value);
        }
        Made& made = makeTool(in);
        Commit done{Tool(made.tool->copy()), target, layers, {}};
        for (int value = 0; value <= regionCount; ++value)
            done.takeable[value] = m_scene->region(value).isTakeable();
        if (m_scene->editing().addSelectionNode(made.tool.get(), Flag::Union, target, layers ? &*layers : nullptr)) {
            added(made);
            m_history.push_back(std::move(done));
        }
    }

    /// Undoes the last commit with the regions locked and hidden as they were then, if no other change came after it.
    void undo() {
        if (m_history.empty())
            return;
        const Commit& last = m_history.back();
        for (int value = 0; value <= regionCount; ++value) {
            m_scene->region(value).setLayerVisible(true);
            m_scene->region(value).setLayerLocked(!last.takeable[value]);
        }
        m_scene->editing().removeSelectionNode(last.tool.get(), last.target, last.layers ? &*last.layers : nullptr);
        m_history.pop_back();
    }

    void clip(Operands& in) {
        const bool clipOutside = in.flag();
        std::vector<const alPointSelect*> tools;
        for (int count = 1 + in.below(3); count > 0; --count) {
            // A clip node clips by an octree's cells in the session, but saves only rectangles, lassos, slabs and
            // plane sets, and a node that lacks one of its volumes is left out when it is read back.
            if (Made& made = makeTool(in); !dynamic_cast<const OctreeSelect*>(made.tool.get()))
                tools.push_back(added(made));
        }
        m_scene->clips().addClipNode(m_scene->clipNode(tools, clipOutside));
    }

    /// Adds a tool to the temporary selection, whose pass must select each point that is neither clipped nor deleted
    /// as its tree holds it, and may merge the selection into a region or into deletion, which must refuse it exactly
    /// while it holds a tool that is never saved.
    void select(Operands& in) {
        PointTempSelectionManger& selection = m_scene->temp();
        if (in.flag())
            selection.clear();
        const auto flag = in.joinFlag();
        selection.addSelectionNode(*added(in.flag() ? unassignedTool(in) : makeTool(in)), flag);
        const OperationTree& tree = *selection.getImpOperationTree();
        m_scene->clips().applyClipNodeListEffect(m_scene->project());
        m_scene->apply({.applyTempSelection = true});
        // A rectangle's box test takes its two volumes for the halves of one convex area, as a drag makes them; the
        // two that an input gives it need not be, and then a box with a corner in each may hold points of neither.
        const std::function<bool(const alPointSelect*)> holdsRectangle = [&](const alPointSelect* tool) {
            const auto* group = dynamic_cast<const MultiPointSelect*>(tool);
            return dynamic_cast<const alRectanglePointSelect*>(tool) ||
                   (group && std::ranges::any_of(group->getAllSelections(), holdsRectangle));
        };
        const bool boxTestsHold = std::ranges::none_of(tree.getTools(), holdsRectangle);
        const std::vector<PointState> points = m_scene->points();
        for (const PointState& point : points)
            require(!boxTestsHold || point.clipped || point.region == deletedRegion ||
                        point.selected == holds(tree, point),
                    "the pass selects each point as the temporary selection holds it");

        const auto isSaved = [](const alPointSelect* tool) { return tool->isSaved(); };
        const bool saved = std::ranges::all_of(tree.getTools(), isSaved);
        switch (in.below(3)) {
        case 1: {
            alLayer& region = m_scene->region(in.below(regionCount + 1));
            require(region.mergeSelectionNode(tree, in.joinFlag()) == saved,
                    "a region takes the temporary selection unless it holds a tool that is never saved");
            break;
        }
        case 2:
            require(m_scene->deletion().mergeSelectionNode(tree, in.joinFlag()) == saved,
                    "deletion takes the temporary selection unless it holds a tool that is never saved");
            break;
        default:
            break;
        }
    }

    /// Copies the regions, each region and the deletion region and back at once, or keeps a copy as a snapshot, or
    /// copies the snapshot back and places it by the frames, as a host that goes back to it does. What deletion spared
    /// of the regions since the snapshot stays with it beside the regions copied back, so each copy back may add as
    /// much as the snapshot's regions save.
    void copyRegions(Operands& in) {
        PointRegionManager& regions = m_scene->regions();
        if (in.flag()) {
            const std::size_t nodes = nodeCount(*m_scene, SIZE_MAX);
            const PointRegionManager copy = regions;
            regions = copy;
            const PointDeletionManager deletion = m_scene->deletion();
            m_scene->deletion() = deletion;
            for (int value = 1; value <= regionCount; ++value) {
                const alLayer region(m_scene->region(value));
                m_scene->region(value) = region;
            }
            require(nodeCount(*m_scene, SIZE_MAX) == nodes, "regions and deletion copied back share what they shared");
        } else if (!m_snapshot) {
            m_snapshot.emplace(regions);
            CvqpRegionManager element;
            m_snapshot->onSave(&element);
            m_snapshotSize = support::toXml(element).size();
        } else {
            regions = *m_snapshot;
            m_baseSize += m_snapshotSize;
            m_baseNodes += nodeCount(regionRoots(*m_snapshot), SIZE_MAX);
            m_scene->editing().updateSelectionVolumes(m_scene->worldToGlobal());
        }
    }

    /// A tree that the host holds: a copy of the temporary selection, which may hold the tool of unassigned points, of
    /// a region, of deletion, or of new tools, which it assigns, swaps or copies into a tree of its own. Such a tree is
    /// saved unless it is copied from one that is not. Nothing for a copy out of proportion.
    std::optional<OperationTree> heldTree(Operands& in, std::size_t& mostNodes) {
        const int source = in.below(4);
        if (source == 3) {
            OperationTree made = tree(in);
            mostNodes = nodeCount(*m_scene, SIZE_MAX) + copyOf(made).nodes;
            return made;
        }
        const OperationTree& from = source == 0   ? *m_scene->temp().getImpOperationTree()
                                    : source == 1 ? *m_scene->region(in.below(regionCount + 1)).getOperationTree()
                                                  : deletionTree(*m_scene);
        const std::optional<std::size_t> most = addedCopyOf(from);
        if (!most)
            return std::nullopt;
        mostNodes = *most;
        switch (in.below(4)) {
        case 0: {
            OperationTree held;
            held = from;
            return held;
        }
        case 1: {
            OperationTree held, copy(from);
            held.swapNodes(copy);
            return held;
        }
        case 2:
            return OperationTree(from);
        default:
            return OperationTree(from, OperationTree::SharingParts{});
        }
    }

    /// Takes a tree that the host holds into a region or into deletion by every route that takes one. A route with an
    /// answer takes a tree that holds a tool that is never saved by none, answers false and changes nothing; it takes
    /// one whose tools all read back, answers true and has merged it. Where a route has no answer, the next reopening
    /// requires that no point changed.
    void intoSavedTree(Operands& in) {
        std::size_t mostNodes = 0;
        std::optional<OperationTree> held = heldTree(in, mostNodes);
        if (!held)
            return;
        const std::vector<const alPointSelect*> tools = held->getTools();
        const bool neverSaved = std::ranges::any_of(tools, [](const alPointSelect* tool) { return !tool->isSaved(); });
        const bool readsBack = std::ranges::all_of(tools, [](const alPointSelect* tool) { return tool->readsBack(); });
        const bool heldNodes = !held->isEmpty();
        const auto flag = in.joinFlag();
        const int value = in.below(regionCount + 1);
        alLayer& region = m_scene->region(value);
        PointDeletionManager& deletion = m_scene->deletion();
        const OperationTree& target =
            in.flag() ? *region.getOperationTree() : *std::as_const(deletion).getImpOperationTree();
        const OperationTreeNode* rootBefore = target.getRootNode();
        const std::vector<std::vector<int>> before = heldByEach({&target}, m_scene->points());
        std::optional<bool> taken;
        if (&target == region.getOperationTree()) {
            switch (in.below(3)) {
            case 0:
                taken = region.mergeSelectionNode(std::move(*held), flag);
                break;
            case 1:
                taken = region.mergeSelectionNode(*held, flag);
                break;
            default:
                taken = m_scene->regions().addSelectionNodeToLayer(value, *held, flag);
                break;
            }
        } else {
            OperationTree& writable = *deletion.getImpOperationTree();
            switch (in.below(8)) {
            case 0:
                taken = deletion.mergeSelectionNode(std::move(*held), flag);
                break;
            case 1:
                taken = deletion.mergeSelectionNode(*held, flag);
                break;
            case 2:
                taken = writable.mergeTree(std::move(*held), flag);
                break;
            case 3:
                taken = writable.mergeTree(*held, flag);
                break;
            case 4:
                taken = deletion.setImpOperationTree(*held);
                break;
            case 5:
                // The way down to the leaf may take its own copy of the parts that it passes.
                mostNodes += nodesOfSharedParts(writable);
                writable.mergeTreeToMostRightLeafNode(*held, flag);
                if (neverSaved)
                    require(heldByEach({&target}, m_scene->points()) == before,
                            "a merge into one leaf of a tree that holds a tool that is never saved changes nothing");
                break;
            case 6:
                writable = *held;
                break;
            default:
                writable.swapNodes(*held);
                break;
            }
        }
        requireHoldsAtMost(mostNodes, "a tree that takes a copy refers to the parts that the copy shares");
        if (!taken)
            return;
        if (neverSaved)
            require(!*taken, "a saved tree refuses a tree that holds a tool that is never saved");
        else if (readsBack)
            require(*taken, "a saved tree takes a tree whose tools all read back");
        if (*taken)
            require(!heldNodes || target.getRootNode() != rootBefore,
                    "a tree that answers that it took a tree holds it");
        else
            require(target.getRootNode() == rootBefore && heldByEach({&target}, m_scene->points()) == before,
                    "a tree that refuses a tree stays as it was");
    }

    /// Merges a region into a region or into deletion, as it is or as a copy that the host moves in. A merge refers
    /// to the parts that the merged region shares rather than copying them.
    void mergeRegion(Operands& in) {
        const OperationTree& merged = *m_scene->region(in.below(regionCount + 1)).getOperationTree();
        const auto flag = in.joinFlag();
        const int value = in.below(regionCount + 1);
        const int route = in.below(4);
        const std::optional<std::size_t> mostNodes = addedCopyOf(merged);
        if (!mostNodes)
            return;
        bool taken = false;
        switch (route) {
        case 0:
            taken = m_scene->region(value).mergeSelectionNode(merged, flag);
            break;
        case 1:
            taken = m_scene->region(value).mergeSelectionNode(OperationTree(merged), flag);
            break;
        case 2:
            taken = m_scene->regions().addSelectionNodeToLayer(value, merged, flag);
            break;
        default:
            taken = m_scene->deletion().mergeSelectionNode(merged, flag);
            break;
        }
        require(taken, "a region or deletion takes a region");
        requireHoldsAtMost(*mostNodes, "a merge of a region refers to the parts that the region shares");
    }

    /// Walks deletion's writable tree, or the temporary selection's, by the forms that give nodes to change, as a
    /// host that means to change them does; that changes no point's answer. A tree that so takes its own copy of the
    /// parts that it shared takes each once, so that it grows by no more than those parts.
    void walkWritable(Operands& in) {
        OperationTree& tree =
            in.flag() ? *m_scene->temp().getImpOperationTree() : *m_scene->deletion().getImpOperationTree();
        const std::size_t steps = 1 + in.word();
        const std::size_t shared = nodesOfSharedParts(tree);
        const std::size_t mostNodes = nodeCount(*m_scene, SIZE_MAX) + shared;
        m_addedNodes += shared;
        m_baseSize += savedSize(tree);
        const std::vector<std::vector<int>> before = answers(*m_scene);
        std::vector<OperationTreeNode*> open{tree.getRootNode()};
        for (std::size_t step = 0; step < steps && !open.empty(); ++step) {
            OperationTreeNode* node = open.back();
            open.pop_back();
            if (!node)
                continue;
            if (alPointSelect* tool = node->getTool())
                require(!tool->getSelectionName().empty(), "a walked tool is of a kind");
            open.push_back(node->getLeftChild());
            open.push_back(node->getRightChild());
        }
        require(answers(*m_scene) == before, "a walk over a writable tree changes no point's answer");
        requireHoldsAtMost(mostNodes, "a tree that takes its own copy of the parts that it shared takes each once");
    }

    /// Copies deletion's tree back into it, by assignment, through `setImpOperationTree` or by a swap with a copy: each
    /// copy refers to the parts that the tree shares, so the trees hold as many nodes as before.
    void copyTreeBack(Operands& in) {
        const std::size_t nodes = nodeCount(*m_scene, SIZE_MAX);
        OperationTree& deletion = *m_scene->deletion().getImpOperationTree();
        switch (in.below(3)) {
        case 0:
            deletion = OperationTree(deletion);
            break;
        case 1:
            m_scene->deletion().setImpOperationTree(OperationTree(deletion));
            break;
        default: {
            OperationTree copy(deletion);
            deletion.swapNodes(copy);
            break;
        }
        }
        require(nodeCount(*m_scene, SIZE_MAX) == nodes, "a tree copied back shares what it shared");
    }

    /// Looks at the tools of the writable trees, as a host that only reads them does: that copies no node.
    void listTools() {
        const std::size_t nodes = nodeCount(*m_scene, SIZE_MAX);
        for (OperationTree* tree : {m_scene->deletion().getImpOperationTree(), m_scene->temp().getImpOperationTree()})
            for (const alPointSelect* tool : tree->getTools())
                require(!tool->getSelectionName().empty(), "a listed tool is of a kind");
        require(nodeCount(*m_scene, SIZE_MAX) == nodes, "a listing of the tools copies no node");
    }

    /// Strokes side by side to one region, then strokes over each three neighbours swept back from the last to another
    /// region while the first is hidden or locked.
    void sweepStrokes(Operands& in) {
        const int first = 1 + in.below(regionCount), second = 1 + (first + in.below(regionCount - 1)) % regionCount;
        const int strokes = 3 + in.below(14);
        const bool lassos = in.flag(), locking = in.flag();
        const VqVector3d origin = point(in);
        const double step = in.real(), length = in.real();
        const auto commitStrip = [&](double from, double to, int target) {
            const VqVector3d a = origin + VqVector3d(from, 0, 0), b = origin + VqVector3d(from, length, 0);
            const VqVector3d c = origin + VqVector3d(to, length, 0), d = origin + VqVector3d(to, 0, 0);
            const VqVector3d sweep(0, 0, 20);
            Tool strip;
            if (lassos) {
                auto lasso = std::make_unique<alLassoPointSelect>(m_scene.get());
                lasso->setVolumes({prism(a, b, c, sweep), prism(a, c, d, sweep)});
                strip = std::move(lasso);
            } else {
                auto rectangle = std::make_unique<alRectanglePointSelect>(m_scene.get());
                rectangle->setRectangleVolumes({prism(a, b, c, sweep), prism(a, c, d, sweep)});
                strip = std::move(rectangle);
            }
            listScans(*strip, 0);
            Made made{std::move(strip), 0};
            made.savedSize = savedSize(*made.tool);
            if (m_scene->editing().addSelectionNode(made.tool.get(), Flag::Union, target, nullptr))
                added(made);
        };
        for (int stroke = 0; stroke < strokes; ++stroke)
            commitStrip((stroke + 0.1) * step, (stroke + 0.9) * step, first);
        alLayer& spared = m_scene->region(first);
        const bool visible = spared.getLayerVisible(), locked = spared.isLayerLocked();
        if (locking)
            spared.setLayerLocked(true);
        else
            spared.setLayerVisible(false);
        for (int stroke = strokes - 2; stroke >= 1; --stroke)
            commitStrip((stroke - 0.7) * step, (stroke + 1.7) * step, second);
        spared.setLayerVisible(visible);
        spared.setLayerLocked(locked);
    }

    void placeLimitBox(Operands& in) {
        alLimitBox& box = *m_scene->getActiveLimitBox();
        switch (in.below(5)) {
        case 0: {
            VqBox corners;
            corners.updateBounds(point(in));
            corners.updateBounds(point(in));
            box.fromBounds(corners);
            break;
        }
        case 1: {
            const VqTransform placed = frame(in);
            box.fromBounds(VqOrientedBoundingBox(placed, in.vector()));
            break;
        }
        case 2: {
            const VqVector3d position = point(in), rotation = in.vector();
            box.fromVectors(position, rotation, in.vector());
            break;
        }
        case 3:
            m_scene->project().updateActiveLimitBox();
            break;
        default:
            box.reset();
            break;
        }
        m_scene->resetLimitBoxFilter();
    }

    void moveFrames(Operands& in) {
        const VqVector3d geoReference = in.vector();
        m_scene->setFrames(geoReference, frame(in));
        m_scene->editing().updateSelectionVolumes(m_scene->worldToGlobal());
        // A host places the tools that it keeps by the new frames too, as the engine places those it holds.
        for (Made& made : m_pool)
            made.tool->updateSelectionVolumesByOffset(m_scene->worldToGlobal());
        refreshPositions();
    }

    std::unique_ptr<Scene> m_scene;
    std::vector<VqVector3d> m_positions;
    std::vector<VqVector3d> m_recent;
    std::vector<Made> m_pool;
    std::vector<Commit> m_history;
    std::optional<PointRegionManager> m_snapshot;
    std::size_t m_snapshotSize = 0;
    std::size_t m_baseSize = 0, m_addedBytes = 0, m_addedTools = 0, m_baseNodes = 0, m_addedNodes = 0;
};

bool run(std::string_view input) {
    const auto steps = splitSteps(input);
    if (!steps)
        return false;
    Session session;
    for (const StepView& step : *steps)
        session.run(step);
    session.reopen();
    return true;
}

/// Writes the steps that `Session` reads, with their operands in the order in which it reads them.
class SeedWriter {
public:
    SeedWriter& call(Call call) {
        m_steps.step(static_cast<std::uint8_t>(call));
        return *this;
    }
    SeedWriter& byte(int value) {
        m_steps.byte(static_cast<std::uint8_t>(value));
        return *this;
    }
    SeedWriter& word(std::uint16_t value) {
        m_steps.word(value);
        return *this;
    }
    SeedWriter& number(double value) {
        const double eighths = value * 8;
        if (eighths == std::floor(eighths) && eighths >= -64 && eighths < 64)
            return byte(static_cast<int>(eighths) + 64);
        m_steps.byte(0xff).raw(value);
        return *this;
    }
    SeedWriter& vector(const VqVector3d& value) { return number(value.x).number(value.y).number(value.z); }
    /// A point, or its offset from the anchor.
    SeedWriter& at(const VqVector3d& point) {
        if (m_anchor)
            return source(Source::BesideAPoint).word(*m_anchor).vector(point);
        return source(Source::Anywhere).vector(point);
    }
    /// Gives the points that follow as offsets from a point of the scans, or with nothing as they are.
    SeedWriter& anchor(std::optional<std::uint16_t> picked) {
        m_anchor = picked;
        return *this;
    }

    // Commits, each to a region value, to deletion (5) or to none (6) of `targets`, taking from every region.
    SeedWriter& commit(int target) { return call(Call::Commit).byte(target).byte(0x80); }

    // Tools, each adding, listing both scans.
    SeedWriter& sphere(const VqVector3d& center, double radius) {
        return shape(Shape::Spheres).byte(0).at(center).byte(0).number(radius).byte(0);
    }
    SeedWriter& box(const VqVector3d& low, const VqVector3d& high) {
        return shape(Shape::Box).byte(0).at(low).at(high).byte(0);
    }
    SeedWriter& turnedBox(const VqVector3d& degrees, const VqVector3d& center, const VqVector3d& size) {
        return shape(Shape::Box).byte(1).vector(degrees).byte(0).at(center).vector(size).byte(0);
    }
    SeedWriter& slab(const VqVector3d& a, const VqVector3d& b, const VqVector3d& c, double thickness) {
        return shape(Shape::SlabThroughPoints).at(a).at(b).at(c).number(thickness).byte(0).byte(0);
    }
    SeedWriter& halfSpace(const VqVector3d& origin, const VqVector3d& normal) {
        return shape(Shape::HalfSpaces).byte(0).byte(1).at(origin).vector(normal).byte(0);
    }
    SeedWriter& rectangle(const VqVector3d& center, double radius) {
        const auto at = [&](double x, double y) { return center + VqVector3d(x, y, 0) * radius; };
        shape(Shape::Rectangle);
        prism(at(-1, -1), at(-1, 1), at(1, 1));
        return prism(at(-1, -1), at(1, 1), at(1, -1)).byte(0);
    }
    SeedWriter& lasso(const VqVector3d& center, double radius) {
        const auto at = [&](double x, double y) { return center + VqVector3d(x, y, 0) * radius; };
        shape(Shape::Lasso).byte(1);
        prism(at(0, 0), at(-1, 0), at(0, 1));
        return prism(at(0, 0), at(0, 1), at(1, 0)).byte(0);
    }
    SeedWriter& octree(const VqVector3d& corner, double size, const std::vector<VqVector3d>& cells) {
        shape(Shape::Octree).at(corner).number(size).byte(3).byte(static_cast<int>(cells.size()) - 1);
        for (const VqVector3d& cell : cells)
            at(cell).byte(3);
        return byte(0);
    }
    /// Members by their place among the tools made before, the second taking away from the first.
    SeedWriter& group(int first, int second) {
        return shape(Shape::Group).byte(1).byte(first).byte(0).byte(second).byte(1);
    }

    std::string finish() { return m_steps.finish(); }

private:
    SeedWriter& source(Source source) { return byte(static_cast<int>(source)); }
    SeedWriter& shape(Shape shape) { return byte(static_cast<int>(shape)).byte(0); }
    SeedWriter& prism(const VqVector3d& a, const VqVector3d& b, const VqVector3d& c) {
        return at(a).at(b).at(c).byte(0);
    }

    StepWriter m_steps;
    std::optional<std::uint16_t> m_anchor;
};

/// Every kind of tool by every route, under a clip stack and beside it, with a reopening halfway.
std::string seedWithEveryRoute() {
    SeedWriter seed;
    seed.commit(1).sphere({4, 4, 1}, 1.5);
    seed.commit(2).box({1, 1, 0}, {3, 5, 1.5});
    seed.commit(3).slab({1, 1, 1}, {6, 2, 1.25}, {2, 6, 0.5}, 0.75);
    seed.commit(4).rectangle({5, 5, 1}, 2);
    seed.commit(5).lasso({2, 6, 1}, 1.5);
    seed.call(Call::Commit).byte(6).byte(0x06).octree({2, 2, 0}, 4, {{3, 3, 1}, {4.5, 3.5, 0.5}});
    seed.commit(1).halfSpace({6, 6, 1}, {1, 0.5, 0.25});
    seed.commit(2).turnedBox({10, 0, 30}, {4, 5, 1}, {3, 2, 1.5});
    seed.commit(3).group(0, 1);
    seed.call(Call::Clip).byte(0).byte(1).box({0, 0, 0}, {7, 7, 1.75}).lasso({6, 2, 1}, 1);
    seed.commit(4).sphere({3, 5, 1}, 2);
    seed.call(Call::MergeIntoRegion).byte(4).byte(1).byte(0).byte(0).byte(0).box({5, 0, 0}, {6, 3, 2});
    seed.call(Call::Reopen);
    seed.call(Call::MergeIntoDeletion).byte(1).byte(0).byte(0).rectangle({2, 2, 1}, 0.75);
    seed.call(Call::AddToRegion).byte(2).byte(0).sphere({6, 6, 1}, 1);
    seed.call(Call::AddToDeletionTree).byte(0).box({0, 6, 0}, {1, 7, 2});
    seed.call(Call::PopClip);
    seed.commit(1).slab({0, 0, 0.5}, {8, 0, 0.75}, {0, 8, 1}, 0.25);
    // The tool of unassigned points of the second scan, in the temporary selection beside a sphere, then merged into a
    // region and into deletion, which refuse it, and in a group committed to a region, which is refused.
    seed.call(Call::Select).byte(1).byte(0).byte(0).sphere({4, 4, 1}, 2).byte(0);
    seed.call(Call::Select).byte(0).byte(0).byte(1).byte(1).byte(1).byte(2).byte(0);
    seed.call(Call::Select).byte(0).byte(1).byte(1).byte(2).byte(2).byte(0);
    seed.commit(2).group(5, 1);
    return seed.finish();
}

/// Small spheres at twelve places, committed to the four regions in turn.
std::string seedOfManyCommits() {
    SeedWriter seed;
    for (int commit = 0; commit < 24; ++commit)
        seed.commit(1 + commit % regionCount).sphere({1 + commit % 4 * 2.0, 1 + commit % 12 / 4 * 2.5, 1}, 1.25);
    return seed.finish();
}

/// Commits beside regions that are hidden and shown, and locked and unlocked, between them, and undone.
std::string seedWithHiddenRegions() {
    SeedWriter seed;
    for (int commit = 0; commit < 8; ++commit) {
        seed.call(commit % 3 ? Call::Hide : Call::Lock).byte(1 + commit % regionCount);
        seed.commit(1 + (commit + 1) % regionCount).sphere({2 + commit % 3 * 2.0, 2 + commit % 2 * 3.0, 1}, 1.5);
        if (commit % 4 == 3)
            seed.call(Call::Undo);
    }
    seed.commit(5).box({3, 3, 0}, {5, 5, 2});
    return seed.finish();
}

/// Frames far from the origin and turned, a turned limit box, and frames that move between commits. The scans move
/// with the frames, so the tools are placed about a point of theirs.
std::string seedInFarFrames() {
    SeedWriter seed;
    seed.call(Call::Frames).vector({5e5, -3e5, 20}).vector({0, 0, 30}).byte(0).at({1, 2, 3});
    seed.anchor(7);
    seed.call(Call::LimitBox).byte(1).vector({0, 0, 15}).byte(0).at({0, 0, 0}).vector({12, 12, 6});
    seed.commit(1).turnedBox({0, 0, 40}, {0, 0, 0}, {3, 3, 2});
    seed.commit(2).rectangle({-1, 1, 0}, 1.5);
    seed.commit(5).sphere({1, -1, 0}, 1.25);
    seed.anchor({}).call(Call::Frames).vector({-70, 40, 0}).vector({5, -5, 60}).byte(0).at({0, 0, 0});
    seed.anchor(70);
    seed.commit(3).lasso({0, 0, 0}, 2);
    seed.call(Call::Reopen);
    seed.commit(4).octree({-4, -4, -2}, 8, {{-2, -2, 0}, {2, 1, 0}});
    return seed.finish();
}

/// Strokes swept back over hidden and locked strokes, with the regions copied, kept, copied back and listed between.
std::string seedOfStrokesOverHiddenStrokes() {
    SeedWriter seed;
    const auto sweep = [&](int first, int second, int strokes, bool lassos, bool locking) {
        const int turn = ((second - 1 - first) % regionCount + regionCount) % regionCount;
        seed.call(Call::SweepStrokes).byte(first - 1).byte(turn).byte(strokes - 3).byte(lassos).byte(locking);
        seed.at({0.5, 0.5, 1}).number(7.0 / strokes).number(7);
    };
    sweep(1, 2, 16, true, false);
    seed.call(Call::CopyRegions).byte(0);
    seed.call(Call::ListTools);
    sweep(3, 4, 12, false, true);
    seed.call(Call::CopyRegions).byte(1);
    seed.call(Call::Hide).byte(1);
    seed.commit(5).sphere({4, 4, 1}, 2);
    seed.call(Call::ListTools);
    seed.call(Call::Hide).byte(1);
    seed.call(Call::CopyRegions).byte(0);
    seed.call(Call::Reopen);
    sweep(2, 1, 10, true, false);
    return seed.finish();
}

/// Trees of new tools, of the temporary selection, of regions and of deletion, copied, assigned, swapped and moved
/// into regions and deletion by every route, regions merged into regions, writable trees walked, and deletion's tree
/// copied back into it, with a reopening halfway.
std::string seedOfTreesTakenIn() {
    SeedWriter seed;
    for (int commit = 0; commit < 6; ++commit)
        seed.commit(1 + commit % 5).sphere({1 + commit % 3 * 2.5, 2 + commit % 2 * 3.0, 1}, 1.5);
    seed.call(Call::Select).byte(1).byte(0).byte(0).box({2, 2, 0}, {5, 6, 2}).byte(0);
    // From the temporary selection, a region, deletion and new tools, held in each of the four ways, into a region by
    // its three routes and into deletion by its eight.
    for (int route = 0; route < 11; ++route) {
        const int source = route % 4, form = route / 2 % 4, value = 1 + route % regionCount;
        seed.call(Call::IntoSavedTree).byte(source);
        if (source == 1)
            seed.byte(1 + (route + 1) % regionCount);
        if (source == 3)
            seed.byte(0).byte(0).sphere({1.0 + route % 7, 2.0 + route % 5, 1}, 0.75);
        else
            seed.byte(form);
        seed.byte(route % 2 ? 1 : 0).byte(value).byte(route < 3 ? 1 : 0).byte(route < 3 ? route : route - 3);
        if (route == 5)
            seed.call(Call::Reopen);
    }
    // The tool of unassigned points of the second scan joins the temporary selection, whose copies, which are never
    // saved as it is not, a region and deletion refuse, and so do the routes that look at each tool.
    seed.call(Call::Select).byte(0).byte(0).byte(1).byte(2).byte(0);
    const int refusing[][4] = {{2, 1, 0, 1}, {3, 0, 0, 0}, {2, 0, 3, 0}, {0, 1, 2, 1}, {1, 0, 4, 0}};
    for (const auto [form, target, route, value] : refusing)
        seed.call(Call::IntoSavedTree).byte(0).byte(form).byte(0).byte(1 + value).byte(target).byte(route);
    for (int route = 0; route < 4; ++route)
        seed.call(Call::MergeRegion).byte(1 + route).byte(route % 2).byte(1 + (route + 2) % regionCount).byte(route);
    seed.call(Call::WalkWritable).byte(0).word(0xffff);
    seed.call(Call::WalkWritable).byte(1).word(0xffff);
    for (int route = 0; route < 3; ++route)
        seed.call(Call::CopyTreeBack).byte(route);
    return seed.finish();
}

std::vector<std::string> seeds() {
    return {seedWithEveryRoute(),
            seedOfManyCommits(),
            seedWithHiddenRegions(),
            seedInFarFrames(),
            seedOfStrokesOverHiddenStrokes(),
            seedOfTreesTakenIn()};
}

} // namespace

const Target hostCalls{"host_calls", Format::Steps, seeds, run};

} // namespace fuzz
