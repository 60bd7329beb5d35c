#pragma once

#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/state/operation_flags.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class alPointSelect;
class CvqpDeleteRegion;
class CvqpImpFilter;
class CvqpOperationTree;
class CvqpRootNode;
class VqEngineState;
struct OperationTreeIntermNode;
struct OperationTreeNodeIntermNode;

class SharedPartsOnLoad;
class SharedPartsOnSave;
class PartsFollowingASystem;

/// A leaf, which holds a filter, or an interior node, which combines two subtrees by its flag.
/// A node owns its filter and its children. One with neither, or with a child missing, is an empty region.
///
/// A node may instead stand for a subtree that the trees of one editing state share (`getSharedPart`): a commit beside
/// a hidden or locked region refers to that region's part rather than copy it, so that regions that spare each other
/// in turn do not nest copies of copies. Such a node answers every question as the subtree does, and the forms that
/// change it give it first a part of its own, so that no other tree changes with it. A part that only the places of
/// one tree refer to, the copy that a tree took of what it shared (see `OperationTree::getRootNode`), is changed in
/// place instead, for every place of that tree that refers to it.
class OperationTreeNode {
public:
    using OperationFlag = TreeOperation;

    /// An interior node that waits for its children.
    explicit OperationTreeNode(OperationFlag flag);
    /// A leaf with a copy of `filter`.
    explicit OperationTreeNode(const EngineSpatialFilter& filter);
    /// Copies the flag and the filter, but not the children.
    OperationTreeNode(const OperationTreeNode& other);
    /// Copies the whole subtree.
    OperationTreeNode& operator=(const OperationTreeNode& other);
    virtual ~OperationTreeNode();

    bool isLeaf() const { return shown().m_filter != nullptr; }
    /// An interior node with both its children.
    bool isJoin() const { return !shown().m_filter && shown().m_left && shown().m_right; }

    /// The shared subtree that this node stands for, or null when the node is its own.
    const OperationTreeNode* getSharedPart() const { return m_shared.get(); }

    const EngineSpatialFilter* getImpFilter() const { return shown().m_filter.get(); }
    EngineSpatialFilter* getImpFilterNonConst() { return own().m_filter.get(); }
    const EngineSpatialFilter* operator*() const { return getImpFilter(); }
    /// The filter if it is a selection tool, else null.
    const alPointSelect* getTool() const;
    alPointSelect* getTool();

    const OperationTreeNode* getLeftChild() const { return shown().m_left.get(); }
    OperationTreeNode* getLeftChild() { return own().m_left.get(); }
    const OperationTreeNode* getRightChild() const { return shown().m_right.get(); }
    OperationTreeNode* getRightChild() { return own().m_right.get(); }
    /// Takes ownership of `child`. The child it replaces passes to the caller, who may link it elsewhere.
    void setLeftChild(OperationTreeNode* child);
    void setRightChild(OperationTreeNode* child);

    OperationFlag getOperationFlag() const { return shown().m_flag; }
    void setOperationFlag(OperationFlag flag) { own().m_flag = flag; }

    /// False only when `tool` is null or certainly shares no point with this subtree's region. One walk over the
    /// subtree: to ask about many nodes of one tree, use a `TreeOverlap`.
    bool intersect(const EngineSpatialFilter* tool) const;

    /// Appends the subtree as a flat list of new tools, which the caller owns. Each tool after the first has as its
    /// selection type the flag by which it joins those before it; a nested subtree becomes a `MultiPointSelect`.
    void convertToSelectionList(VqEngineState* state, std::vector<alPointSelect*>& list) const;

    /// Places every tool of the subtree by a new world-to-global transform.
    void updateSelectionVolumeByOffset(const VqTransform& offset);

    /// False, with `element` as it was, when the subtree holds a tool that is never saved (see
    /// `SharedPartsOnSave::holdsToolNeverSaved`); true for a null element.
    bool onSave(CvqpRootNode* element) const;
    /// Writes each part that `parts` counted more than once in full where it first stands, and refers to it after.
    /// False, with `element` as it was, when this subtree or a tree that `parts` counted holds a tool that is never
    /// saved.
    bool onSave(CvqpRootNode* element, SharedPartsOnSave& parts) const;
    /// Replaces the subtree. A part of the record that is missing or holds no tool counts as an empty region, and so
    /// does one that refers to a part that the record does not hold or that would hold itself.
    void onLoad(VqEngineState* state, OperationTreeNodeIntermNode* record);

private:
    friend class OperationTree;
    friend class SharedPartsOnLoad;
    friend class SharedPartsOnSave;
    friend class PartsFollowingASystem;
    using Pointer = std::unique_ptr<OperationTreeNode>;
    using Shared = std::shared_ptr<OperationTreeNode>;

    /// Takes both over only once the join is made, so that running out of memory leaves them where they were.
    static Pointer join(Pointer&& left, OperationFlag flag, Pointer&& right);
    /// A node that stands for `child`, a child of a node of a shared part, which becomes a part of its own.
    static Pointer partOfItsOwn(const Pointer& child);
    static Pointer standIn(Shared part);
    /// Null for an empty region.
    static Pointer load(VqEngineState* state, OperationTreeNodeIntermNode* record, SharedPartsOnLoad& parts);
    /// A copy that shares nothing with this subtree; parts shared within it are shared within the copy, and with the
    /// earlier copies that `copies` has recorded, when given.
    using PartCopies = std::unordered_map<const OperationTreeNode*, std::pair<Shared, Shared>>;
    /// With `forOneTree`, the copies of the parts are parts of one tree (see `m_oneTree`).
    Pointer cloneSubtree(PartCopies* copies = nullptr, bool forOneTree = false) const;
    /// A copy of the nodes of this subtree that are its own, whose places refer to the parts that it shares.
    Pointer copySharingParts() const;
    /// A copy of this subtree in which each node, from the top down, is what `placeOf(source, copyNode)` makes of it;
    /// `copyNode(source)` copies the node itself, whose children are then placed the same way. Defined where it is
    /// used.
    template <class PlaceOf>
    Pointer copySubtree(const PlaceOf& placeOf) const;
    void swap(OperationTreeNode& other) noexcept;

    /// The node whose filter, children and flag this one shows.
    const OperationTreeNode& shown() const {
        const OperationTreeNode* node = this;
        while (node->m_shared)
            node = node->m_shared.get();
        return *node;
    }
    /// What keeps the shown node alive: null for a node of its own.
    const Shared* owner() const;
    /// The node to change for this one: the part of one tree that it stands for, or else this node, with a copy of the
    /// top of the shared part that it stood for, whose children it now shares.
    OperationTreeNode& own();
    /// This node, with a copy of the top of the part that it stood for, whatever part that is.
    OperationTreeNode& ownTop();
    /// Lets trees other than the one that holds `top` refer to it: the parts of one tree that it holds or stands for
    /// are shared parts as any others from then on. Call before any other tree refers to a node that `top` reaches.
    static void shareBeyondOneTree(const OperationTreeNode& top);
    /// The same for the parts that `place` stands for.
    static void shareWhatStandsBeyondOneTree(const OperationTreeNode& place);
    /// Takes over the children of a shared part that nothing else holds, so that destroying it needs no recursion.
    void takeSolePart();
    /// Takes the child out: the node's own, or one that stands for the shared part's.
    static Pointer takeChild(Pointer node, bool left);

    OwnedFilter<> m_filter;
    Pointer m_left;
    Pointer m_right;
    OperationFlag m_flag;
    /// Whether this node is a shared part that only places of one tree refer to, which that tree changes in place:
    /// its own copy of what it shared. Any route that lets another tree refer to the part, or to a node inside it,
    /// first makes it a shared part as any other (see `shareBeyondOneTree`); no part of one tree is reached from
    /// another part, and no node refers to a node inside one. It tells who refers to the node, not what it means,
    /// and so may change through a copy that only reads the tree.
    mutable bool m_oneTree = false;
    Shared m_shared;
};

/// Answers `OperationTreeNode::intersect` for one tool about any node of a tree. Each node's answer is found once and
/// kept, so that questions about many nodes of one tree cost together no more than one walk over it, whatever its
/// shape. The tree must not change while the object is in use.
class TreeOverlap {
public:
    /// Not owned; it must outlive the object.
    explicit TreeOverlap(const EngineSpatialFilter* tool);

    bool intersect(const OperationTreeNode& node);

private:
    /// Finds the node's answer from its filter or from those of its children, or gives the child to be asked first.
    const OperationTreeNode* decideOrAskChild(const OperationTreeNode& node);

    const EngineSpatialFilter* m_filter;
    const alPointSelect* m_tool;
    std::unordered_map<const OperationTreeNode*, bool> m_answers;
};

/// A region made of filters, as a rule selection tools, by union, subtraction and intersection.
///
/// Each addition becomes the root's right child, so a tree built tool by tool is a chain that grows to the left and
/// the newest tool is asked first. No operation recurses over the tree, so it may be of any depth on either side, as a
/// loaded one may be.
/// The tests may run on many threads at once, but not while the tree is being changed.
class OperationTree : public EngineSpatialFilter {
public:
    using OperationFlag = OperationTreeNode::OperationFlag;
    /// Whether the tree may be saved. One that is never saved, as the temporary selection's, may also hold the tools
    /// that are never saved (see `alPointSelect::isSaved`); a tree that is saved holds none, whatever route its nodes
    /// took. Every node that enters a tree from elsewhere passes one gate, which a tree that is saved opens only to
    /// tools that are saved. A tree keeps its kind for its life: nodes never carry the other kind in with them, so a
    /// region or a deletion stays saved, and a route that would bring it such a tool answers false or, where it has no
    /// answer (an assignment), leaves it as it was.
    /// Only what a host links in by hand through the writable nodes (`OperationTreeNode::setLeftChild` and
    /// `setRightChild`, or a node's assignment) passes no gate, since a node does not know its tree; such a tree then
    /// takes part in no save: every save of it answers false and writes nothing (see
    /// `SharedPartsOnSave::holdsToolNeverSaved`) until the host takes the node out again.
    enum class Saving { Saved, NeverSaved };

    OperationTree();
    explicit OperationTree(Saving saving);
    /// A copy with the same id, saved or not as `other` is. It copies the nodes that are `other`'s own and refers to
    /// the parts that `other` shares, as `other` does (see `shareNodesOf`), so that it is no larger than `other`.
    OperationTree(const OperationTree& other);
    struct SharingParts {};
    /// The same.
    OperationTree(const OperationTree& other, SharingParts);
    /// Takes the nodes of `other`, which is left empty, and its id.
    OperationTree(OperationTree&& other) noexcept;
    /// Copies the nodes as the copy constructor does; the tree keeps its own id, and is saved or not as it was. A tree
    /// that is saved stays as it was when `other` holds a tool that is never saved: read back without that tool, the
    /// copy would hold other points, and keeping what it held keeps every point's answer the same after reopening.
    OperationTree& operator=(const OperationTree& other);
    ~OperationTree() override;

    bool isNeverSaved() const { return m_saving == Saving::NeverSaved; }

    /// An empty tree answers "outside". A box answer of a tool whose box tests do not hold for its points (see
    /// `alPointSelect::boxTestsHoldForPoints`) counts as "intersects", so that a pass asks the points.
    FilterResult checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    FilterResult checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const override;
    /// The leaves always run their common checks.
    FilterResult checkPoint(const VqVector3T<double>& point, const VoxelContainer* container,
                            bool skipCommonChecks) const override;
    /// Null: a tree is not transformed as a whole.
    EngineSpatialFilter* getTransformed(const VqTransform& transform) const override;
    OperationTree* copy() const override;
    void free() override;

    /// The three tests for the subtree below `node`.
    static FilterResult checkScanWithLeaf(const VqBox& box, const VoxelTreeRunTime* scan,
                                          const OperationTreeNode& node);
    static FilterResult checkVoxelWithLeaf(const VqBox& box, const VoxelContainer* container,
                                           const OperationTreeNode& node);
    static FilterResult checkPointWithLeaf(const VqVector3T<double>& point, const VoxelContainer* container,
                                           const OperationTreeNode& node);

    /// Replaces the tree by one leaf with a copy of `filter`. False, with the tree as it was, for a selection tool that
    /// does not read back (see `alPointSelect::readsBack`), or in a tree that is never saved one that does not where
    /// saved (`alPointSelect::readsBackWhereSaved`): these two are the ways by which a tool enters a tree, so that
    /// every tree, and every tree merged from them, saves a state that reads back.
    bool setRootNode(const EngineSpatialFilter& filter);
    /// Joins a copy of `filter` to the tree by `flag`. In an empty tree it becomes the root, whatever the flag. False,
    /// with the tree as it was, for a selection tool that does not read back.
    bool addNode(const EngineSpatialFilter& filter, OperationFlag flag);
    /// The same for a copy of a whole tree. An empty `other` changes nothing. False, with both trees as they were,
    /// when this tree is saved and `other` holds a tool that is never saved; true only when `other` was merged.
    bool mergeTree(const OperationTree& other, OperationFlag flag);
    /// The same for the nodes of `other`, which is left empty unless the merge is refused.
    bool mergeTree(OperationTree&& other, OperationFlag flag);
    /// The same for a copy of the subtree below `node`, which is taken as it is: the nodes that are the subtree's own
    /// are copied, and the copy refers to the parts that the subtree shares. False, with the tree as it was, when this
    /// tree is saved and the subtree holds a tool that is never saved.
    bool mergeSubtree(const OperationTreeNode& node, OperationFlag flag);
    /// A tree that stands for a part of this one which, within `tool`, holds the same points as the whole; empty when
    /// the tree certainly holds none there. The part is shared, not copied: this tree keeps its meaning, and the answer
    /// must not outlive the editing state. Where the way down meets a part that is shared already, the answer is that
    /// part as a whole, so that commits that spare parts of one region in turn refer to the parts that it shares and
    /// the saved state grows with the number of commits.
    OperationTree sharePartWithin(const alPointSelect& tool);
    /// Joins a copy of `other` to one leaf instead of the root: the leftmost of those less than five levels down.
    /// Where there is no such leaf this is `mergeTree`. False, with the tree as it was, where `mergeTree` would be.
    bool mergeTreeToMostRightLeafNode(const OperationTree& other, OperationFlag flag);
    /// Undoes the last `addNode` or `mergeTree`: the root's left child becomes the root.
    void popNode();
    /// The root's right child becomes the root.
    void popLeftNode();
    /// Undoes the last commit into this tree. A first commit that had to spare other regions left a subtraction at the
    /// root, so such a root goes together with the node before it.
    void popCommit();
    /// Gives the nodes that `popNode`, or with `forPopCommit` `popCommit`, takes apart tops of their own, so that it
    /// allocates nothing after this. Running out of memory leaves the tree's meaning as it was.
    void ownTopsToPop(bool forPopCommit = false);
    void clear();
    /// Replaces the nodes by a copy of those of `other` that refers to the parts that `other` shares, as `other` does,
    /// rather than copying them; the tree keeps its own id. Neither tree changes with the other, as no other tree
    /// changes with one that shares its parts, but an offset update places the tools of a shared part for both.
    /// False, with the tree as it was, where `mergeTree` would be.
    bool shareNodesOf(const OperationTree& other);
    /// Exchanges the nodes with `other`; each tree keeps its own id and kind. False, with both trees as they were, when
    /// either is saved and the other holds a tool that is never saved. Two trees of one kind always exchange, and
    /// allocate nothing to do so.
    bool swapNodes(OperationTree& other);
    /// The swap that `std::ranges::swap` and an unqualified `swap` find: `swapNodes`, so that a swap that the gate
    /// refuses leaves both trees as they were. `std::swap` named in full moves each tree through a third, and leaves a
    /// saved tree that cannot take the other's nodes empty: exchange trees by these instead.
    friend void swap(OperationTree& first, OperationTree& second) { first.swapNodes(second); }

    bool isEmpty() const { return m_root == nullptr; }
    const OperationTreeNode* getRootNode() const { return m_root.get(); }
    /// The root, to change. The tree first takes its own copy of the parts that it shares with other trees, in one
    /// walk that copies each part once, however many places refer to it, so that the copy is no larger than what it
    /// shared, and so that changing a node through the writable accessors changes this tree alone. A part that many
    /// places of this tree refer to stays one: a change through any of them holds for all.
    OperationTreeNode* getRootNode();
    /// What the last `addNode` or `mergeTree` added; null for an empty tree.
    const OperationTreeNode* getBackNode() const;

    /// The filters of all leaves, from left to right; those of a shared part once.
    std::vector<const EngineSpatialFilter*> getFilters() const;
    /// Those of them that are selection tools. A listing only looks, through a writable tree too: it copies nothing and
    /// leaves the parts that the tree shares with others shared.
    std::vector<const alPointSelect*> getTools() const;
    /// The same, to change: the tree first takes a copy of the parts that it shared, as `getRootNode` does, which other
    /// trees keep as they were, so that changing a tool changes this tree alone.
    std::vector<alPointSelect*> getToolsToChange();

    /// Appends the scans that the tools list and `scans` does not hold yet, the newest tool's first.
    /// A scan that the host has destroyed since is still listed, and must not be used.
    void getAllRelatedScans(std::vector<VoxelTreeRunTime*>& scans) const;
    /// As `OperationTreeNode::convertToSelectionList` for the root.
    void convertToSelectionList(VqEngineState* state, std::vector<alPointSelect*>& list) const;

    void updateSelectionVolumeByOffset(const VqTransform& offset);

    /// `alPointSelect::followCoordinateSystem` for every tool of `getToolsToChange()`, up to the first that fails.
    bool followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem);
    /// The same, for one of the trees that follow one change together: a part that they shared is copied once, and
    /// the copy, whose tools follow once, is shared by them after as the part was before.
    bool followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem, PartsFollowingASystem& parts);

    /// An empty tree writes nothing. False, with `element` as it was, when the tree, or with `parts` a tree that it
    /// counted, holds a tool that is never saved (see `SharedPartsOnSave::holdsToolNeverSaved`); true for a null
    /// element.
    bool onSave(CvqpDeleteRegion* element) const;
    bool onSave(CvqpOperationTree* element) const;
    bool onSave(CvqpDeleteRegion* element, SharedPartsOnSave& parts) const;
    bool onSave(CvqpOperationTree* element, SharedPartsOnSave& parts) const;
    /// Replaces the tree. The tools stand in the world frame until the next offset update.
    void onLoad(VqEngineState* state, OperationTreeIntermNode* record);
    /// The same, with the parts that it refers to found once `parts` has seen every tree of the document.
    void onLoad(VqEngineState* state, OperationTreeIntermNode* record, SharedPartsOnLoad& parts);

private:
    friend class SharedPartsOnSave;

    /// See `getRootNode`.
    void takeOwnCopyOfSharedParts();
    /// Nodes that have passed the gate on their way in. Only `admit` makes one, and `place` and `attach`, which alone
    /// put nodes from elsewhere into the tree, take nothing else, so that no node enters but through the gate.
    class Admitted {
        friend class OperationTree;
        explicit Admitted(OperationTreeNode::Pointer nodes) : m_nodes(std::move(nodes)) {}
        OperationTreeNode::Pointer m_nodes;
    };

    /// The gate for a new leaf of `filter`.
    bool admits(const EngineSpatialFilter& filter) const;
    /// The gate for the nodes below `nodes`, which stand in a tree of kind `from`: a tree that is saved takes no tool
    /// that is never saved. The nodes of a tree that is saved are taken as they are, since they passed the gate.
    bool admits(const OperationTreeNode* nodes, Saving from) const;
    std::optional<Admitted> admit(const EngineSpatialFilter& filter) const;
    /// `make()`, which gives the nodes below `source` or a copy of them, once they are admitted; no nodes for no
    /// source.
    template <class Make>
    std::optional<Admitted> admit(const OperationTreeNode* source, Saving from, const Make& make) const;
    void place(Admitted nodes);
    /// Joins the nodes to those at `at`, the root when null.
    void attach(Admitted subtree, OperationFlag flag, OperationTreeNode::Pointer* at = nullptr);
    bool mergeSubtree(const OperationTreeNode& node, Saving from, OperationFlag flag);

    OperationTreeNode::Pointer m_root;
    Saving m_saving = Saving::Saved;
};

/// What the trees that follow one change of coordinate system have made of the parts that they shared, and how each
/// tool of those parts answered, so that the trees share the converted parts as they shared the parts.
class PartsFollowingASystem {
public:
    PartsFollowingASystem() = default;
    PartsFollowingASystem(const PartsFollowingASystem&) = delete;
    PartsFollowingASystem& operator=(const PartsFollowingASystem&) = delete;

private:
    friend class OperationTree;

    /// Each part that a tree shared, kept alive until the change is over, and its copy.
    OperationTreeNode::PartCopies m_copies;
    std::unordered_map<const alPointSelect*, bool> m_followed;
};

/// Numbers, for one save of several trees, the shared parts that they refer to more than once, and finds whether the
/// save may be written at all.
class SharedPartsOnSave {
public:
    /// Call for every tree of the save, before any of them is saved; the trees must not change between.
    void count(const OperationTree& tree);
    /// Whether a tree that was counted, or that a save of these trees has begun to write, holds where it would be
    /// written a tool that is never saved (see `alPointSelect::isSaved`): the tool of unassigned points, or a group
    /// that holds one, which only a node that a host linked in by hand brings into a tree that is saved. Read back
    /// without it, a region would hold other points and a deletion that spared it would take more, so no save of these
    /// trees writes anything then: each answers false and leaves its element as it was. Every `onSave` that writes a
    /// tree asks this before it writes, of the trees counted and of its own.
    bool holdsToolNeverSaved() const { return m_holdsToolNeverSaved; }
    /// The tools that the save has left out so far, each as an empty region, because what they would write would not
    /// read back (see `alPointSelect::readsBack`): one that a host changed, or linked in by hand, after it entered.
    /// A leaf whose filter is no selection tool, which a host may add to a tree, counts too: it has no record.
    std::size_t toolsLeftOut() const { return m_toolsLeftOut; }
    /// Looks at the tools of `tree`, unless this save has looked at them already, and answers whether the save may
    /// write: not `holdsToolNeverSaved()`.
    bool mayWrite(const OperationTree& tree);

private:
    friend class OperationTreeNode;

    void count(const OperationTreeNode* root);
    bool mayWrite(const OperationTreeNode* root);
    /// Walks the nodes that a save of `root` would write, each shared part once in the save, and notes a tool that is
    /// never saved; with `countUses`, counts the places that refer to each shared part too.
    void walk(const OperationTreeNode* root, bool countUses);
    /// The number of the part, and whether this is where it is first written; nothing for a part that one place
    /// holds, which is written there as that place's own, unless it is an empty region.
    std::optional<std::pair<std::uint32_t, bool>> place(const OperationTreeNode* part);
    /// Saves `tool` into `filter`, or leaves `filter` empty, which reads back as an empty region, when what the tool
    /// writes would not read back.
    void save(const alPointSelect& tool, CvqpImpFilter& filter);

    std::unordered_map<const OperationTreeNode*, std::size_t> m_uses;
    std::unordered_map<const OperationTreeNode*, std::uint32_t> m_numbers;
    /// The roots whose tools have been looked at, and the shared parts that walks that count nothing have met.
    std::unordered_set<const OperationTreeNode*> m_looked;
    std::size_t m_toolsLeftOut = 0;
    bool m_holdsToolNeverSaved = false;
};

/// Gathers, for one load of several trees, the parts that they hold and the places that refer to them.
class SharedPartsOnLoad {
public:
    SharedPartsOnLoad() = default;
    SharedPartsOnLoad(const SharedPartsOnLoad&) = delete;
    SharedPartsOnLoad& operator=(const SharedPartsOnLoad&) = delete;

    /// Links every place to its part. False when a place names a part that no tree holds, a number holds two parts,
    /// or a part would hold itself; the places then stand for empty regions.
    bool resolve();

private:
    friend class OperationTreeNode;

    OperationTreeNode::Pointer define(std::int32_t number, OperationTreeNode::Pointer part);
    OperationTreeNode::Pointer referTo(std::int32_t number);
    bool holdsNoCycle() const;

    /// A place that refers to a part by its number, and the node that the load gave for it.
    struct Place {
        OperationTreeNode::Shared place;
        OperationTreeNode* standing;
        std::int32_t number;
    };

    std::unordered_map<std::int32_t, OperationTreeNode::Shared> m_parts;
    std::vector<Place> m_places;
    bool m_numberedTwice = false;
};

} // namespace Calvenor::Vistrane::Engine
