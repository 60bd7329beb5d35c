/*
 * Keeps lists of selected nodes, edges, faces and vertices, and one box around everything in them.
 * `add` and `remove` treat a list as a set and recalculate the box on each change, but leave the
 * item's selected flag alone; clearing a list resets the flags. The lists hold plain pointers that
 * are not deleted here, so an item has to leave its list before it is destroyed.
 */
#include <vistrane/scene/selection.h>

#include <vistrane/scene/face.h>
#include <vistrane/scene/scene_node.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

template <class Item>
void deselectAndClear(std::vector<Item*>& list) {
    for (Item* item : list)
        item->setSelected(false);
    list.clear();
}

} // namespace

template <class Item>
bool alSelection::add(std::vector<Item*>& list, Item* item) {
    if (std::ranges::find(list, item) != list.end())
        return false;
    list.push_back(item);
    // Reads every listed item, so a null must not be added.
    updateBounds();
    return true;
}

template <class Item>
bool alSelection::remove(std::vector<Item*>& list, Item* item) {
    const auto found = std::ranges::find(list, item);
    if (found == list.end())
        return false;
    list.erase(found);
    updateBounds();
    return true;
}

void alSelection::updateBounds() {
    // Starts afresh because a box that only grows could not shrink after a removal. Bounds are
    // taken as they stand now, so a node that moves later is not followed until the next call.
    m_bounds.clear();
    for (const alSceneNode* node : m_nodes)
        m_bounds.updateBounds(node->getBoundingBox());
    for (const alFace* face : m_faces)
        m_bounds.updateBounds(*face->getBounds());
    // The two ends are enough, since a straight edge lies within the box around them.
    for (const alEdge* edge : m_edges) {
        m_bounds.updateBounds(edge->getP1()->position);
        m_bounds.updateBounds(edge->getP2()->position);
    }
    for (const alRenderVert* vertex : m_vertices)
        m_bounds.updateBounds(vertex->position);
}

bool alSelection::addNodeToSelection(alSceneNode* node) {
    return add(m_nodes, node);
}

bool alSelection::addEdgeToSelection(alEdge* edge) {
    return add(m_edges, edge);
}

bool alSelection::addFaceToSelection(alFace* face) {
    return add(m_faces, face);
}

bool alSelection::addVertexToSelection(alRenderVert* vertex) {
    return add(m_vertices, vertex);
}

bool alSelection::removeNodeFromSelection(alSceneNode* node) {
    return remove(m_nodes, node);
}

bool alSelection::removeEdgeFromSelection(alEdge* edge) {
    return remove(m_edges, edge);
}

bool alSelection::removeFaceFromSelection(alFace* face) {
    return remove(m_faces, face);
}

bool alSelection::removeVertexFromSelection(alRenderVert* vertex) {
    return remove(m_vertices, vertex);
}

void alSelection::clearNodeSelection() {
    deselectAndClear(m_nodes);
}

void alSelection::clearEdgeSelection() {
    deselectAndClear(m_edges);
    updateBounds();
}

void alSelection::clearFaceSelection() {
    deselectAndClear(m_faces);
    updateBounds();
}

void alSelection::clearVertexSelection() {
    deselectAndClear(m_vertices);
    updateBounds();
}

// Clearing the nodes leaves the box as it was, so a call that recalculates it has to come later,
// as the vertices' does.
void alSelection::clearAll() {
    clearFaceSelection();
    clearNodeSelection();
    clearVertexSelection();
    clearEdgeSelection();
}

int alSelection::copySelectionToCopyBuffer() {
    // Replaces the previous buffer with the same pointers, not with copies of the nodes.
    m_copyBuffer = m_nodes;
    m_copyBounds.clear();
    for (const alSceneNode* node : m_copyBuffer) {
        m_copyBounds.updateBounds(node->getBoundingBox());
        // Takes in the node's origin even when it lies outside the box: bounds of 2 to 3 with a
        // translation of 0 give 0 to 3.
        m_copyBounds.updateBounds(node->getTranslation());
    }
    return static_cast<int>(m_copyBuffer.size());
}

} // namespace Calvenor::Vistrane::Engine
