#pragma once

#include <vistrane/platform/math/box.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {

class alEdge;
class alFace;
class alSceneNode;
struct alRenderVert;

/// The scene objects that the host has selected for editing, in the order added. It owns none of them.
///
/// Adding answers false for an object that is already there, and removing for one that is not; neither touches the
/// object's selected mark. Clearing does clear the marks. Indices are not checked.
class alSelection {
public:
    bool addNodeToSelection(alSceneNode* node);
    bool addEdgeToSelection(alEdge* edge);
    bool addFaceToSelection(alFace* face);
    bool addVertexToSelection(alRenderVert* vertex);
    bool removeNodeFromSelection(alSceneNode* node);
    bool removeEdgeFromSelection(alEdge* edge);
    bool removeFaceFromSelection(alFace* face);
    bool removeVertexFromSelection(alRenderVert* vertex);

    /// The one change that leaves the bounds as they were.
    void clearNodeSelection();
    void clearEdgeSelection();
    void clearFaceSelection();
    void clearVertexSelection();
    void clearAll();

    alSceneNode* getNodeAt(int index) const { return m_nodes[index]; }
    alEdge* getEdgeAt(int index) const { return m_edges[index]; }
    alFace* getFaceAt(int index) const { return m_faces[index]; }
    alRenderVert* getVertexAt(int index) const { return m_vertices[index]; }
    int getNodeSize() const { return static_cast<int>(m_nodes.size()); }
    int getEdgeSize() const { return static_cast<int>(m_edges.size()); }
    int getFaceSize() const { return static_cast<int>(m_faces.size()); }
    int getVertexSize() const { return static_cast<int>(m_vertices.size()); }
    std::vector<alFace*>& getFaceList() { return m_faces; }
    /// The box around everything selected, as of the last change. Nodes count with their bounds as stored.
    const VqBox& getBounds() const { return m_bounds; }

    /// Remembers the selected nodes, and answers how many they are.
    int copySelectionToCopyBuffer();
    const std::vector<alSceneNode*>& getCopyBuffer() const { return m_copyBuffer; }
    /// The box around the bounds and the world positions of the remembered nodes.
    const VqBox& getCopyBounds() const { return m_copyBounds; }

private:
    template <class Item>
    bool add(std::vector<Item*>& list, Item* item);
    template <class Item>
    bool remove(std::vector<Item*>& list, Item* item);
    void updateBounds();

    std::vector<alSceneNode*> m_nodes;
    std::vector<alEdge*> m_edges;
    std::vector<alFace*> m_faces;
    std::vector<alRenderVert*> m_vertices;
    VqBox m_bounds;
    std::vector<alSceneNode*> m_copyBuffer;
    VqBox m_copyBounds;
};

} // namespace Calvenor::Vistrane::Engine
