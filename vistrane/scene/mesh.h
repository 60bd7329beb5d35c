#pragma once

#include <vistrane/scene/face.h>
#include <vistrane/scene/scene_node.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {

struct MeshNode;

/// A scene node made of triangles and quads, which it owns. Their corners, and the node's bounds, are in the world:
/// `updateAll` carries them from the previous placement to the new one.
class alMesh : public alSceneNode {
public:
    /// The `mode` of the draw operations. Any other value draws only the outline of a selected mesh.
    enum DrawMode : int { Wireframe = 0, Shaded = 2 };

    alMesh();
    alMesh(const alMesh&) = delete;
    alMesh& operator=(const alMesh&) = delete;
    ~alMesh() override;

    /// Draws whether or not the node is visible, lit from the eye. Answers 1.
    int onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int mode) override;
    int onDrawRender(const alCamera* camera, alHardwareRenderer* renderer, int mode) override;
    alSceneNode* onCopy() override;
    void updateAll() override;
    /// The hit on the first face in list order that the unbounded line meets, whether or not the node is visible.
    bool intersectsRay(const VqVector3T<double>& origin, const VqVector3T<double>& direction,
                       VqVector3T<double>& hit) override;
    int getNumFaces() override { return static_cast<int>(m_faces.size()); }
    int getNumFaces() const { return static_cast<int>(m_faces.size()); }
    /// Null for an index out of range.
    alFace* getFaceAt(int index) override;
    const alFace* getFaceAt(int index) const;
    /// The mesh deletes whatever faces the list holds.
    std::vector<alFace*>& getFaceList() { return m_faces; }
    /// A mesh keeps no inverted faces: always null.
    alFace* getInvFaceAt(int /*index*/) { return nullptr; }

    /// Deletes the faces and resets the placement.
    void clear();
    /// Takes over `face` and calculates its plane.
    void addFace(alFace* face);
    /// Becomes a box named "Box" around the origin, of `nx` by `ny` by `nz` cells (at least 1 each) that face outward.
    /// With one cell the faces are bottom, top, -x, +x, -y, +y.
    void createBox(const VqVector3T<double>& size, int nx, int ny, int nz);
    /// The same, with the rotation and translation of `placement` in the world.
    void createBox(const VqTransform& placement, const VqVector3T<double>& size, int nx, int ny, int nz);
    /// Takes the source's node settings, with "_Copy" after its name, and adds copies of its faces where they are.
    void copyFrom(const alMesh& source);
    /// Takes the record's settings and adds its faces, whose corners are relative to the record's placement.
    bool onLoad(const MeshNode& record);

    /// Both sort the mesh if need be, and count what faces share once for each face.
    int getNumEdges();
    int getNumVerts() { return getNumEdges(); }
    /// Puts the triangles before the quads, and otherwise keeps the order.
    void sortMesh();
    void setSorted(bool sorted) { m_sorted = sorted; }
    bool isSorted() const { return m_sorted; }

    void updatePlanes();
    void invertMesh();
    /// The node's bounds become the box around the corners, without the faces' margin.
    void updateBounds();
    /// Carries the corners from the previous placement to the current one; call it once after `buildTransform`.
    void updateFaces();
    /// No mesh is taken to be convex.
    bool isConvex() const { return false; }
    /// Kept for the host.
    void setSmoothed(bool smoothed) { m_smoothed = smoothed; }
    bool isSmoothed() const { return m_smoothed; }

private:
    /// `addFace` for a face whose corners are in the node's own frame.
    void addLocalFace(alFace* face);
    void recalculateFacesAndBounds();

    std::vector<alFace*> m_faces;
    int m_triangleCount = 0;
    int m_quadCount = 0;
    bool m_sorted = false;
    bool m_smoothed = false;
};

} // namespace Calvenor::Vistrane::Engine
