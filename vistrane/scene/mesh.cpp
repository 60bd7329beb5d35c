/*
 * Keeps a mesh as a list of triangles and quads that it owns, with corners stored in world space.
 * Faces enter through `addFace`, which computes their plane but leaves the bounds alone, so
 * `createBox` and `copyFrom` finish with `updateAll`. That method rebuilds the node's transform
 * and, if it changed, carries the corners along. The triangle and quad counts are current only
 * while `m_sorted` is set.
 */
#include <vistrane/scene/mesh.h>

#include <algorithm>
#include <memory>
#include <span>

namespace Calvenor::Vistrane::Engine {
namespace {

std::span<alRenderVert> cornersOf(alFace& face) {
    return {face.getVertices(), static_cast<std::size_t>(face.getNumVerts())};
}

/// One axis of a box around the origin that is divided into cells.
struct BoxAxis {
    // `cells` is declared first and therefore set before `step` divides by it. Raising counts
    // below 1 to 1 rules out a division by zero.
    BoxAxis(double size, int cellCount)
        : cells(std::max(cellCount, 1)), half(static_cast<float>(size / 2)), step(size / cells) {}

    // Border 0 is the lower end and border `cells` the upper one. A size of 10 in 2 cells has a
    // step of 5 and borders at -5, 0 and 5.
    double at(int border) const { return border * step - half; }

    int cells;
    double half;
    double step;
};

/// Calls `visit(a0, a1, b0, b1)` with the borders of each cell, `b` running faster.
template <class Visit>
void forEachCell(const BoxAxis& a, const BoxAxis& b, Visit visit) {
    for (int i = 0; i < a.cells; ++i) {
        for (int j = 0; j < b.cells; ++j)
            visit(a.at(i), a.at(i + 1), b.at(j), b.at(j + 1));
    }
}

// The caller owns the result until `addFace` takes it. Only positions are filled in; the plane is
// computed on adding.
alFace* newQuad(const std::array<VqVector3d, 4>& corners) {
    auto* quad = new alRenderQuad;
    std::ranges::transform(corners, quad->getVertices(), [](const VqVector3d& position) {
        alRenderVert vertex;
        vertex.position = position;
        return vertex;
    });
    return quad;
}

alFace* newUnselectedCopy(const alFace& source) {
    alFace* face = source.getNumVerts() == 3 ? static_cast<alFace*>(new alRenderTriangle) : new alRenderQuad;
    face->copyFace(&source);
    // Has to follow `copyFace`, so that a selection taken over from the source is cleared.
    for (alRenderVert& corner : cornersOf(*face))
        corner.setSelected(false);
    return face;
}

} // namespace

alMesh::alMesh() {
    constexpr int everyTransform = 7;
    constexpr int everySelection = 15;
    setNodeClassName(L"alMesh");
    setTransformType(everyTransform);
    setSelectionType(everySelection);
    setNodeColor({0.5f, 0.5f, 0.5f, 1.0f});
}

alMesh::~alMesh() {
    clear();
}

void alMesh::clear() {
    // The node's placement is dropped along with the faces, which is why `createBox` saves the
    // parent transform beforehand. Pointers obtained from `getFaceAt` dangle after this method.
    resetTransforms();
    m_bounds.clear();
    m_sorted = false;
    for (const alFace* face : m_faces)
        delete face;
    m_faces.clear();
}

// Takes ownership: `clear` deletes the face, so it must come from `new` and must not be null. Its
// corners are taken as world positions, and the bounds do not include it until the next update.
void alMesh::addFace(alFace* face) {
    m_faces.push_back(face);
    m_sorted = false;
    face->calculatePlane();
}

void alMesh::addLocalFace(alFace* face) {
    // Moves the corners of the passed face itself from the node's frame to the world, using the
    // transform as last built.
    for (alRenderVert& corner : cornersOf(*face))
        corner.position = m_transform * corner.position;
    addFace(face);
}

alFace* alMesh::getFaceAt(int index) {
    return index >= 0 && index < getNumFaces() ? m_faces[index] : nullptr;
}

const alFace* alMesh::getFaceAt(int index) const {
    return const_cast<alMesh*>(this)->getFaceAt(index);
}

void alMesh::createBox(const VqVector3d& size, int nx, int ny, int nz) {
    createBox({}, size, nx, ny, nz);
}

void alMesh::createBox(const VqTransform& placement, const VqVector3d& size, int nx, int ny, int nz) {
    // The arguments may be members of this node, so they are read before it is cleared.
    const VqTransform parent = m_additionalTransform;
    // Solves parent * local = placement. With a parent shifted by 10 along x and a placement at
    // 12, the local position is 2.
    const VqTransform local = parent.getInverse() * placement;
    const BoxAxis x(size.x, nx), y(size.y, ny), z(size.z, nz);
    clear();
    setAdditionalTransform(parent);
    setNodeName(L"Box");

    const auto quad = [this](VqVector3d a, VqVector3d b, VqVector3d c, VqVector3d d) {
        addFace(newQuad({a, b, c, d}));
    };
    // One cell per axis gives the faces bottom, top, -x, +x, -y, +y, an order that `alLimitBox`
    // depends on. Cell counts of 2, 1 and 1 give 2 * (2 + 1 + 2) = 10 faces.
    forEachCell(y, x, [&, h = z.half](double y0, double y1, double x0, double x1) {
        // The corners of each quad run counter-clockwise as seen from outside. Here the first edge
        // goes along +x and the second along -y, and their cross product points to -z, out of the
        // bottom.
        quad({x0, y1, -h}, {x1, y1, -h}, {x1, y0, -h}, {x0, y0, -h});
        quad({x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h});
    });
    forEachCell(y, z, [&, h = x.half](double y0, double y1, double z0, double z1) {
        quad({-h, y0, z0}, {-h, y0, z1}, {-h, y1, z1}, {-h, y1, z0});
        quad({h, y1, z0}, {h, y1, z1}, {h, y0, z1}, {h, y0, z0});
    });
    forEachCell(x, z, [&, h = y.half](double x0, double x1, double z0, double z1) {
        quad({x0, -h, z0}, {x1, -h, z0}, {x1, -h, z1}, {x0, -h, z1});
        quad({x0, h, z1}, {x1, h, z1}, {x1, h, z0}, {x0, h, z0});
    });

    setPosition(local.getTranslation());
    setRotation(local.getRotation().toEulerAngle());
    // Up to here the corners lie around the origin; this step carries them to the placement and
    // computes the bounds.
    updateAll();
}

alSceneNode* alMesh::onCopy() {
    // Sorting reorders this mesh too, so its face indexes can change when it is copied.
    sortMesh();
    auto copy = std::make_unique<alMesh>();
    copy->copyFrom(*this);
    return copy.release();
}

void alMesh::copyFrom(const alMesh& source) {
    alSceneNode::copyFrom(source);
    const std::vector<alFace*> originals = source.m_faces; // The source may be this mesh.
    // Copies are added to the faces already present, not put in their place: a mesh of 6 faces
    // copied onto itself ends up with 12.
    for (const alFace* original : originals)
        addFace(newUnselectedCopy(*original));
    setNodeName(getNodeName() + L"_Copy");
    updateAll();
}

int alMesh::getNumEdges() {
    if (!m_sorted)
        sortMesh();
    // Edges are counted per face, so one shared by two faces counts twice: the six quads of a box
    // give 24.
    return 3 * m_triangleCount + 4 * m_quadCount;
}

void alMesh::sortMesh() {
    std::vector<alFace*> triangles;
    std::vector<alFace*> quads;
    for (alFace* face : m_faces)
        (face->getNumVerts() == 3 ? triangles : quads).push_back(face);
    // Both lists together hold every pointer, so the original can be overwritten. Order within a
    // kind is kept: quad A, triangle B, quad C, triangle D becomes B, D, A, C.
    std::ranges::copy(quads, std::ranges::copy(triangles, m_faces.begin()).out);
    m_triangleCount = static_cast<int>(triangles.size());
    m_quadCount = static_cast<int>(quads.size());
    m_sorted = true;
}

void alMesh::updatePlanes() {
    std::ranges::for_each(m_faces, &alFace::calculatePlane);
}

void alMesh::invertMesh() {
    std::ranges::for_each(m_faces, &alFace::invert);
}

void alMesh::updateBounds() {
    // Reads the corners directly and leaves the planes as they are, unlike
    // `recalculateFacesAndBounds`.
    m_bounds.clear();
    for (alFace* face : m_faces) {
        for (const alRenderVert& corner : cornersOf(*face))
            m_bounds.updateBounds(corner.position);
    }
}

void alMesh::updateAll() {
    const VqTransform previous = m_transform;
    buildTransform();
    // Corners that stay where they are must not pick up rounding on a trip there and back.
    if (m_transform == previous)
        recalculateFacesAndBounds();
    else
        updateFaces();
}

void alMesh::updateFaces() {
    // The inverse must undo the placement the corners had before the rebuild; the inverse of the
    // new one would leave them in place. When a node moves from x = 2 to x = 5, a corner at 3 goes
    // to local 1 and then to 6.
    for (alFace* face : m_faces) {
        for (alRenderVert& corner : cornersOf(*face))
            corner.position = m_transform * (m_invTransform * corner.position);
    }
    recalculateFacesAndBounds();
}

void alMesh::recalculateFacesAndBounds() {
    // Starting from empty lets the bounds shrink as well as grow; a mesh without faces keeps them
    // empty.
    m_bounds.clear();
    for (alFace* face : m_faces) {
        face->calculatePlane();
        m_bounds.updateBounds(*face->getBounds());
    }
}

bool alMesh::intersectsRay(const VqVector3d& origin, const VqVector3d& direction, VqVector3d& hit) {
    // Stops at the first face in list order that the ray meets, which need not be the nearest, and
    // `hit` comes from that face.
    return std::ranges::any_of(m_faces,
                               [&](const alFace* face) { return face->intersectsRay(origin, direction, hit); });
}

} // namespace Calvenor::Vistrane::Engine
