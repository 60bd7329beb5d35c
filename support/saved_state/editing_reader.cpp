/*
 * Rebuilds layers, classifications, clip filters and operation trees from saved XML. Both public
 * functions go through `readWithTrees`, which opens the document, makes one `TreeReader` for it
 * and hands that to the function that fills the record. The `TreeReader` holds the document's
 * continuations, and resolving one uses it up, so all trees of a document must be read through the
 * same `TreeReader`.
 */
#include <support/saved_state/saved_element.h>

#include <cstdint>
#include <utility>

namespace support {
namespace {

using namespace saved;

/// Reads the operation trees of one document, whose deep parts stand in its continuations.
class TreeReader {
public:
    explicit TreeReader(SavedElement top) : m_continuations(top) {}

    /// From the element that holds the "RootNode".
    OperationTreeIntermNode treeOf(SavedElement holder) {
        OperationTreeIntermNode tree;
        // Each entry pairs an element with the record that it fills. Child records live on the
        // heap, so their addresses hold while this list grows and shrinks.
        std::vector<std::pair<SavedElement, OperationTreeNodeIntermNode*>> pending{{holder.child("RootNode"), &tree}};
        const auto follow = [&](SavedElement child, std::unique_ptr<OperationTreeNodeIntermNode>& record) {
            if (!child)
                return;
            record = std::make_unique<OperationTreeNodeIntermNode>();
            pending.emplace_back(child, record.get());
        };
        while (!pending.empty()) {
            // Resolved when a node is taken up, so the root and the children pass through the same
            // step. The record is reached by a copied pointer and outlives `pop_back`.
            const SavedElement node = m_continuations.resolve(pending.back().first);
            OperationTreeNodeIntermNode& record = *pending.back().second;
            pending.pop_back();
            node.read("SameAs", record.sameAsPart);
            // A part number of zero or more makes the node a mere reference: with SameAs="0" its
            // flag, tool and children are not looked at.
            if (record.sameAsPart >= 0)
                continue;
            node.read("Shared", record.sharedPart);
            bool isLeaf = false;
            node.read("LeafNode", isLeaf);
            if (isLeaf) {
                // Stays null when the leaf holds no tool.
                record.leaf = toolOf(node.child("ImpFilter"), m_continuations);
                continue;
            }
            node.read("OperationFlag", record.operationFlag);
            follow(node.child("LeftChildNode"), record.leftChild);
            // The right child is pushed last and so read first. That does not change the result,
            // since a continuation is found by its number and not by its turn.
            follow(node.child("RightChildNode"), record.rightChild);
        }
        return tree;
    }

private:
    Continuations m_continuations;
};

LayerNode layerOf(SavedElement layer, TreeReader& trees) {
    LayerNode record;
    layer.read("Id", record.id);
    layer.read("Name", record.name);
    layer.read("Index", record.layerIndex);
    layer.read("Visible", record.visible);
    layer.read("Locked", record.locked);
    layer.read("Removed", record.removed);
    layer.child("Color").readVector("RGB", record.color);
    record.boundingBox = boundsOf(layer.child("SelectionBounds"));
    record.operationTree = trees.treeOf(layer.child("OperationTree"));
    return record;
}

RegionManagerNode regionsOf(SavedElement manager, TreeReader& trees) {
    RegionManagerNode record;
    // Without a saved default layer the pointer stays null, which differs from a layer with
    // default values.
    if (const SavedElement layer = manager.child("DefaultLayer").child("Layer"))
        record.defaultLayer = std::make_unique<LayerNode>(layerOf(layer, trees));
    for (const SavedElement layer : manager.child("RegionArray").children("Layer"))
        record.layers.push_back(layerOf(layer, trees));
    return record;
}

ClassificationManagerNode classificationsOf(SavedElement manager) {
    ClassificationManagerNode record;
    for (const SavedElement element : manager.children("Classification")) {
        ClassificationNode& entry = record.classifications.emplace_back();
        // The one value that a classification cannot lack: without an "Id" the whole document is
        // refused.
        entry.id = element.required<std::uint16_t>("Id");
        element.read("Name", entry.name);
        element.read("Visible", entry.visible);
        element.read("Locked", entry.locked);
    }
    return record;
}

PointCloudSegmentsNode editingStateOf(SavedElement top, TreeReader& trees) {
    PointCloudSegmentsNode record;
    record.regionManager = regionsOf(top.child("RegionManager"), trees);
    // The deletion tree and the clip manager are made only when their elements exist, so null
    // tells "not saved" from "saved but empty".
    if (const SavedElement deletion = top.child("DeleteRegionManager"))
        record.deletionRegion = std::make_unique<OperationTreeIntermNode>(trees.treeOf(deletion.child("DeleteRegion")));
    if (const SavedElement clip = top.child("ClipManager"))
        record.clipManager = std::make_unique<ClipManagerNode>(clipStackOf(clip.child("MultiSpatialFilter")));
    record.classificationManager = classificationsOf(top.child("ClassificationManager"));
    return record;
}

// A "DeleteRegionManager" wraps its tree one level down, while the other two top elements hold the
// "RootNode" themselves.
OperationTreeIntermNode soleTreeOf(SavedElement top, TreeReader& trees) {
    return trees.treeOf(top.name() == "DeleteRegionManager" ? top.child("DeleteRegion") : top);
}

template <typename Record>
std::optional<Record> readWithTrees(std::string_view xml, std::initializer_list<std::string_view> topNames,
                                    Record (*read)(SavedElement, TreeReader&)) {
    return readDocument(xml, topNames, [read](SavedElement top) {
        // Built from the top element, because the continuations are its direct children.
        TreeReader trees(top);
        return read(top, trees);
    });
}

} // namespace

std::optional<PointCloudSegmentsNode> readEditingState(std::string_view xml) {
    return readWithTrees(xml, {"PointCloudSegmentList"}, editingStateOf);
}

std::optional<OperationTreeIntermNode> readOperationTree(std::string_view xml) {
    return readWithTrees(xml, {"OperationTree", "DeleteRegion", "DeleteRegionManager"}, soleTreeOf);
}

} // namespace support
