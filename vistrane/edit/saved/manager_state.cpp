/*
 * Saves and loads the regions, the deletion region, the classes and the clip stack, together or
 * one at a time. Trees can refer to common parts, so a save first counts the uses in all trees
 * that it will write, refuses tools that are never saved, and then writes. A load of trees builds
 * them aside, resolves the references between them and then swaps them in. The overloads without a
 * parts argument make a table of their own; the others take the caller's, which lets regions and
 * the deletion region refer to the same part.
 */
#include <vistrane/edit/selection_manager.h>
#include <vistrane/edit/tools/point_select.h>
#include <vistrane/edit/tree_walks.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/editing_records.h>
#include <vistrane/voxel/bytes/resource_failure.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Every leaf that was loaded holds a tool.
bool isComplete(const OperationTreeNode& subtree) {
    // The tool is used without a null test because `OperationTreeNode::load` makes a leaf only
    // when it has a tool to put in it.
    bool complete = true;
    forEachLeaf(&subtree, [&](const OperationTreeNode& leaf) { complete &= !leaf.getTool()->isIncomplete(); });
    return complete;
}

/// The part of a loaded tree that holds no more than it did when it was saved. An addition with an incomplete tool in
/// it is left out; what such a tool was to narrow goes as a whole.
OperationTree certainPartOf(const OperationTreeNode& root) {
    using Flag = OperationTreeNode::OperationFlag;
    // The joins are replayed one at a time upon the bottom node. For ((A + B) - C) + D with C
    // incomplete, A + B is built, cleared at C because nobody can tell how much C took away, and D
    // is then added, so D alone remains. With B incomplete instead, only B is missing from the
    // result.
    const LeftChain chain(root);
    OperationTree certain;
    if (isComplete(*chain.bottom))
        certain.mergeSubtree(*chain.bottom, Flag::Union);
    for (const OperationTreeNode* join : chain.joins) {
        const Flag flag = join->getOperationFlag();
        const bool adds = flag == Flag::Union;
        // With nothing gathered yet there is nothing to narrow, so a subtraction or intersection
        // is not merged into an empty tree.
        if (isComplete(*join->getRightChild()) && (adds || !certain.isEmpty()))
            certain.mergeSubtree(*join->getRightChild(), flag);
        else if (!adds)
            certain.clear();
    }
    return certain;
}

// Guards both ways of giving the deletion region another tree from outside. An empty tree passes,
// having no tool that could fail.
bool everyToolReadsBack(const OperationTree& tree) {
    const auto readsBack = [](const alPointSelect* tool) { return tool->readsBack(); };
    return std::ranges::all_of(tree.getTools(), readsBack);
}

} // namespace

bool alLayer::onSave(CvqpLayer* element) const {
    SharedPartsOnSave parts;
    // Counting has to come before writing: a part gets a number that others can refer to only if
    // its uses are already known to be two or more, or if it is an empty region.
    parts.count(m_tree);
    return onSave(element, parts);
}

bool alLayer::onSave(CvqpLayer* element, SharedPartsOnSave& parts) const {
    if (!element)
        return true;
    // Tested before the first field is set, so a refusal leaves the element untouched.
    if (!parts.mayWrite(m_tree))
        return false;
    element->Id = m_id;
    element->Name = m_name;
    element->Index = static_cast<std::uint32_t>(m_layerIndex);
    element->Visible = m_status.visible;
    element->Locked = m_status.locked;
    element->Removed = m_status.removed;
    element->add<CvqpColor>(m_color.x, m_color.y, m_color.z);
    auto& bounds = element->add<CvqpSelectionBounds>();
    bounds.add<CvqpMin>(m_bounds.getMin());
    bounds.add<CvqpMax>(m_bounds.getMax());
    // An empty tree gets no element at all, unlike in the deletion region, whose element is
    // written regardless.
    if (!m_tree.isEmpty())
        m_tree.onSave(&element->add<CvqpOperationTree>(), parts);
    return true;
}

// Everything is read into a separate region first, so an exception while loading leaves this one
// as it was.
void alLayer::onLoad(VqEngineState* state, LayerNode* record) {
    if (!record)
        return;
    SharedPartsOnLoad parts;
    alLayer loaded;
    loaded.load(state, *record, parts);
    parts.resolve();
    takeLoaded(loaded);
}

// Fills this region directly and undoes nothing on failure, so callers use a newly made one and
// discard it if this throws. References to shared parts stay open until `parts.resolve()`. The
// record is not const because loading the tree may take cells out of it.
void alLayer::load(VqEngineState* state, LayerNode& record, SharedPartsOnLoad& parts) {
    alLayer& loaded = *this;
    loaded.m_id = record.id;
    loaded.m_name = record.name;
    loaded.m_layerIndex = record.layerIndex;
    loaded.m_color = record.color;
    loaded.m_bounds = record.boundingBox;
    loaded.m_status.visible = record.visible;
    loaded.m_status.locked = record.locked;
    loaded.m_status.removed = record.removed;
    loaded.m_tree.onLoad(state, &record.operationTree, parts);
}

// Made of swaps alone, which lets `commitLoad` promise not to fail. Afterwards `loaded` holds the
// former contents, which go when its owner destroys it.
void alLayer::takeLoaded(alLayer& loaded) noexcept {
    m_id.swap(loaded.m_id);
    m_name.swap(loaded.m_name);
    std::swap(m_layerIndex, loaded.m_layerIndex);
    std::swap(m_color, loaded.m_color);
    std::swap(m_bounds, loaded.m_bounds);
    std::swap(m_status.visible, loaded.m_status.visible);
    std::swap(m_status.locked, loaded.m_status.locked);
    std::swap(m_status.removed, loaded.m_status.removed);
    m_tree.swapNodes(loaded.m_tree);
}

bool PointRegionManager::onSave(CvqpRegionManager* element) const {
    SharedPartsOnSave parts;
    countTrees(parts);
    return onSave(element, parts);
}

// Must pass over the same regions as `onSave` does. If a removed region were counted, a part used
// once there and once in a live region would count as 2 and be numbered, though it is written in
// one place only, and a tool in a tree that is not written could refuse the save.
void PointRegionManager::countTrees(SharedPartsOnSave& parts) const {
    parts.count(*m_unassigned.getOperationTree());
    for (const auto& region : m_layers)
        if (!region->isLayerRemoved())
            parts.count(*region->getOperationTree());
}

bool PointRegionManager::onSave(CvqpRegionManager* element, SharedPartsOnSave& parts) const {
    if (!element)
        return true;
    // Every tree is looked at before any is written, so that a refused save leaves the element as it was.
    parts.mayWrite(*m_unassigned.getOperationTree());
    for (const auto& region : m_layers)
        if (!region->isLayerRemoved())
            parts.mayWrite(*region->getOperationTree());
    // The flag stays set once any walk has found such a tool, so the results of the separate calls
    // above need no test.
    if (parts.holdsToolNeverSaved())
        return false;
    m_unassigned.onSave(&element->add<CvqpDefaultLayer>().add<CvqpLayer>(), parts);
    auto& list = element->add<CvqpRegionArray>();
    for (const auto& region : m_layers) {
        if (region->isLayerRemoved()) {
            // Carries only the index and the removed mark. Its tree is empty, so it can be saved
            // with a table of its own without disturbing the part numbers. With the second of
            // three regions removed, three elements are still written and the last stays third.
            alLayer placeholder;
            placeholder.setLayerIndex(region->getLayerIndex());
            placeholder.setLayerRemoved(true);
            placeholder.onSave(&list.add<CvqpLayer>());
        } else {
            region->onSave(&list.add<CvqpLayer>(), parts);
        }
    }
    return true;
}

void PointRegionManager::onLoad(VqEngineState* state, RegionManagerNode* record) {
    if (!record)
        return;
    SharedPartsOnLoad parts;
    StagedLoad staged = stageLoad(state, *record, parts);
    parts.resolve();
    commitLoad(staged);
}

PointRegionManager::StagedLoad PointRegionManager::stageLoad(VqEngineState* state, const RegionManagerNode& record,
                                                             SharedPartsOnLoad& parts) {
    // Each record is copied, as loading takes the cells out of an octree record; the copy shares them.
    const auto loadedFrom = [state, &parts](const LayerNode& layer) {
        LayerNode copy = layer;
        auto loaded = std::make_unique<alLayer>();
        loaded->load(state, copy, parts);
        return loaded;
    };
    // All the regions are loaded against one table, so a tree may refer to a part that a later
    // record defines.
    StagedLoad staged;
    if (record.defaultLayer)
        staged.unassigned = loadedFrom(*record.defaultLayer);
    staged.layers.reserve(record.layers.size());
    for (const LayerNode& layer : record.layers)
        staged.layers.push_back(loadedFrom(layer));
    // With 5 regions listed and 3 staged there is room for 8. Regions added between staging and
    // commit would use up that room.
    m_layers.reserve(m_layers.size() + staged.layers.size()); // so that the commit cannot fail
    return staged;
}

// An exception here would end the program, so `push_back` relies on the room that `stageLoad`
// reserved. Without a staged unassigned region the present one stays.
void PointRegionManager::commitLoad(StagedLoad& staged) noexcept {
    if (staged.unassigned)
        m_unassigned.takeLoaded(*staged.unassigned);
    for (std::unique_ptr<alLayer>& layer : staged.layers)
        m_layers.push_back(std::move(layer));
    // The moved pointers are null by now; left in place, they would be appended as null regions by
    // another commit.
    staged.layers.clear();
}

PointDeletionManager& PointDeletionManager::operator=(const PointDeletionManager& other) {
    // A tree with a tool that does not read back is not taken and the region stays as it was;
    // `setImpOperationTree` reports the same case by returning false.
    if (this != &other && everyToolReadsBack(other.m_tree))
        treeToShrink().shareNodesOf(other.m_tree);
    return *this;
}

bool PointDeletionManager::setImpOperationTree(const OperationTree& tree) {
    if (!everyToolReadsBack(tree))
        return false;
    treeToShrink() = tree;
    return true;
}

bool PointDeletionManager::onSave(CvqpDeleteRegionManager* element) const {
    SharedPartsOnSave parts;
    parts.count(m_tree);
    return onSave(element, parts);
}

bool PointDeletionManager::onSave(CvqpDeleteRegionManager* element, SharedPartsOnSave& parts) const {
    if (!element)
        return true;
    if (!parts.mayWrite(m_tree))
        return false;
    m_tree.onSave(&element->add<CvqpDeleteRegion>(), parts);
    return true;
}

bool PointDeletionManager::onLoad(VqEngineState* state, OperationTreeIntermNode* record) {
    if (!record)
        return true;
    SharedPartsOnLoad parts;
    OperationTree loaded = load(state, *record, parts);
    // False for a reference to an unknown part, a part number given twice or parts that refer to
    // each other in a circle. The current deletion region has not been touched at this point.
    if (!parts.resolve())
        return false;
    takeLoaded(loaded);
    return true;
}

OperationTree PointDeletionManager::load(VqEngineState* state, const OperationTreeIntermNode& record,
                                         SharedPartsOnLoad& parts) {
    // A copy: once loading has taken its cells, an octree record would delete everything if it were loaded again.
    // The copy shares the cells.
    OperationTreeIntermNode copy = record;
    OperationTree loaded;
    loaded.onLoad(state, &copy, parts);
    return loaded;
}

// Call it only after the references are resolved, since the completeness test has to see the parts
// that the tree refers to. An incomplete tool might make the tree delete more points than it did
// when saved, so only the part that is certain is kept. Reading through `std::as_const` avoids the
// writable accessors, which would first copy shared parts.
void PointDeletionManager::takeLoaded(OperationTree& loaded) {
    if (const OperationTreeNode* root = std::as_const(loaded).getRootNode(); root && !isComplete(*root)) {
        OperationTree certain = certainPartOf(*root);
        loaded.swapNodes(certain);
    }
    treeToShrink().swapNodes(loaded);
}

void PointClassificationManager::onSave(CvqpClassificationManager* element) const {
    if (!element)
        return;
    for (const unsigned short code : getClassifications()) {
        auto& saved = element->add<CvqpClassification>();
        saved.Id = code;
        saved.Visible = isClassificationVisible(code);
    }
}

void PointClassificationManager::loadClassification(const ClassificationNode& record) {
    addClass(record.id, record.visible);
}

void PointClassificationManager::onLoad(ClassificationManagerNode* record) {
    if (!record)
        return;
    // Nothing is cleared first: the record's classes are added to those that the manager already
    // holds.
    for (const ClassificationNode& classification : record->classifications)
        loadClassification(classification);
}

bool alPointSelectionManager::onSave(CvqpPointCloudSegmentList* element, std::size_t* leftOut) const {
    // Set at once, so that a null element or a refused save reports 0.
    if (leftOut)
        *leftOut = 0;
    if (!element)
        return true;
    // The regions and the deletion region refer to parts of each other, which the save writes once.
    const std::size_t childrenBefore = element->children().size();
    const bool saved = ranWithinResources([&] {
        SharedPartsOnSave parts;
        // Both owners are counted in one table before either is written. A part used once by a
        // region and once by the deletion region then counts as 2, is written where it first
        // stands and is referred to at the second place.
        m_regions.countTrees(parts);
        parts.count(*m_deletion.getImpOperationTree());
        // A tree that holds a tool that is never saved would read back holding other points.
        if (parts.holdsToolNeverSaved())
            return false;
        // The results are not tested: these calls write only trees that were counted above, and
        // the check has already passed for those.
        m_regions.onSave(&element->add<CvqpRegionManager>(), parts);
        m_deletion.onSave(&element->add<CvqpDeleteRegionManager>(), parts);
        const std::size_t clipNodesLeftOut = m_clipStack.onSave(&element->add<CvqpClipManager>());
        m_classes.onSave(&element->add<CvqpClassificationManager>());
        // Tools and clip nodes are added up, so 2 tools and 1 node give 3.
        if (leftOut)
            *leftOut = parts.toolsLeftOut() + clipNodesLeftOut;
        return true;
    });
    // Takes away only what this call added: if the element had 2 children before, those 2 remain.
    if (!saved)
        element->removeChildrenFrom(childrenBefore);
    return saved;
}

// Every part is loaded beside the state before any of it is taken, so that running out of memory changes nothing.
bool alPointSelectionManager::onLoad(PointCloudSegmentsNode* record, bool resetDeletion, bool resetClip) {
    if (!record)
        return true;
    // Each tool that loading makes takes the next selection id, and a loaded one may raise the count; a refused load
    // keeps none of them, so it leaves the count as well.
    const int createdSelections = alPointSelect::m_numCreatedSelection;
    try {
        SharedPartsOnLoad parts;
        PointRegionManager::StagedLoad regions = m_regions.stageLoad(m_state, record->regionManager, parts);
        // A requested reset wins over the record. With neither a reset nor a deletion record, the
        // current deletion region is kept.
        const bool replacesDeletion = !resetDeletion && record->deletionRegion;
        OperationTree deletionTree =
            replacesDeletion ? PointDeletionManager::load(m_state, *record->deletionRegion, parts) : OperationTree();
        // Thrown so that a broken reference takes the same way out as a lack of memory, through
        // the handlers below.
        if (!parts.resolve())
            throw std::length_error("a tree refers to a part that the state does not hold");
        // Trimming an incomplete tree builds a new one and may run out of memory, so it is done in
        // a separate manager before `m_deletion` is touched.
        PointDeletionManager deletion;
        if (replacesDeletion)
            deletion.takeLoaded(deletionTree);
        // On a reset the new stack stays empty and is swapped in as such; with no reset and no
        // clip record, the current stack remains.
        const bool replacesClip = resetClip || record->clipManager;
        PointClipManager clipStack;
        if (!resetClip)
            clipStack.onLoad(record->clipManager.get());

        // The regions, the deletion region and the clip stack are taken only now that all three
        // have been built.
        m_regions.commitLoad(regions);
        if (resetDeletion)
            m_deletion.clear();
        else if (replacesDeletion)
            m_deletion.swap(deletion);
        if (replacesClip)
            m_clipStack.swap(clipStack);
        m_classes.onLoad(&record->classificationManager);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Reached only through the two handlers, when the objects built in the `try` block are already
    // destroyed, so no discarded tool still needs the ids being given back.
    alPointSelect::m_numCreatedSelection = createdSelections;
    return false;
}

} // namespace Calvenor::Vistrane::Engine
