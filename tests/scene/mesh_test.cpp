/*
 * Builds faces and meshes from a few known corners and compares the derived geometry with values
 * worked out by hand. The face tests start from one unit square, give it to a quad or a triangle
 * and then read the plane, edges and bounds that calculatePlane derives. The mesh tests go on to
 * boxes, copies and loaded records, where a placement moves the corners. Exact comparison is used
 * where no rounding may creep in, and IsNear where a rotation makes rounding unavoidable.
 */
#include <support/matchers.h>
#include <support/random.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/scene/mesh.h>
#include <vistrane/state/mesh_record.h>

namespace Calvenor::Vistrane::Engine {
namespace {

using support::IsNear;

using Corners = std::vector<VqVector3d>;

// The corners run counter-clockwise as seen from +z, so the plane normal comes out as (0, 0, 1). A
// triangle takes just the first three, the half of the square below the diagonal x = y.
const Corners unitSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The loop runs to the face's own vertex count, so corners must hold at least that many.
// calculatePlane comes last because the plane, edges and bounds are derived from the positions
// just written.
template <class Face>
Face faceThrough(const Corners& corners) {
    Face face;
    for (int i = 0; i < face.getNumVerts(); ++i)
        face.getVertexAt(i)->position = corners[i];
    face.calculatePlane();
    return face;
}

Corners cornersOf(const alFace& face) {
    Corners corners;
    for (int i = 0; i < face.getNumVerts(); ++i)
        corners.push_back(face.getVertexAt(i)->position);
    return corners;
}

VqVector3d normalOf(const alFace& face) {
    return toVqVector(face.getPlane().normal());
}

TEST(Face, DerivesItsPlaneEdgesAndBoundsFromItsCorners) {
    auto quad = faceThrough<alRenderQuad>(unitSquare);
    EXPECT_EQ(quad.getVertexAt(2)->normal, VqVector3f(0, 0, 1));
    EXPECT_EQ(*quad.getCenter(), VqVector3d(0.5, 0.5, 0));
    // The bounds of a face are padded by 0.00375 on each side, which gives even a flat face a box
    // with some thickness.
    EXPECT_EQ(*quad.getBounds(), VqBox({0, 0, 0}, {1, 1, 0}).expand(0.00375));
    // Edge 3 closes the loop from corner 3 at (0, 1, 0) back to corner 0, hence the midpoint (0,
    // 0.5, 0).
    EXPECT_EQ(quad.getEdgeAt(3)->getCenter(), VqVector3d(0, 0.5, 0));
    EXPECT_TRUE(quad.isPlanar());

    quad.invert();
    EXPECT_EQ(cornersOf(quad), Corners(unitSquare.rbegin(), unitSquare.rend()));
    EXPECT_THAT(normalOf(quad), IsNear(VqVector3d(0, 0, -1), 1e-12));
    // After the inversion vertex 3 is the former corner 0. Lifting it by 0.1 takes it out of the
    // plane of the other three.
    quad.getVertexAt(3)->position.z = 0.1;
    quad.calculatePlane();
    EXPECT_FALSE(quad.isPlanar());
}

TEST(Face, IsHitWithinAThinBandAroundItsEdges) {
    const auto quad = faceThrough<alRenderQuad>(unitSquare);
    const auto triangle = faceThrough<alRenderTriangle>(unitSquare);
    VqVector3d hit;
    // The ray starts at z = 3 and points away from the square, yet it hits, so the ray counts as a
    // line in both directions. Being 0.001 outside the edge is still a hit, while 0.01 is a miss.
    EXPECT_TRUE(quad.intersectsRay({1.001, 0.5, 3}, {0, 0, 1}, hit));
    EXPECT_THAT(hit, IsNear(VqVector3d(1.001, 0.5, 0), 1e-12));
    EXPECT_FALSE(quad.intersectsRay({1.01, 0.5, 3}, {0, 0, 1}, hit));
    // A direction parallel to the plane and a zero direction both have no single meeting point,
    // and both must answer false.
    EXPECT_FALSE(quad.intersectsRay({0.5, 0.5, 3}, {1, 0, 0}, hit));
    EXPECT_FALSE(quad.intersectsRay({0.5, 0.5, 3}, {}, hit));
    // The height above the plane plays no part, so z = 50 still counts as inside. The second point
    // fails because it lies on the other side of the diagonal.
    EXPECT_TRUE(triangle.pointInside({0.7, 0.2, 50}));
    EXPECT_FALSE(triangle.pointInside({0.2, 0.7, 0}));
}

// Edges refer to their vertices and their face by pointer, so a plain memberwise copy would leave
// them pointing into the source. The last edge is checked because its second end must wrap round
// to vertex 0.
TEST(Face, TheEdgesOfACopyPointIntoTheCopy) {
    const auto source = faceThrough<alRenderQuad>(unitSquare);
    alRenderQuad constructed(source);
    alRenderQuad assigned;
    assigned = source;
    for (alFace* face : std::initializer_list<alFace*>{&constructed, &assigned, assigned.getTriangleAt(1)}) {
        const int last = face->getNumEdges() - 1;
        EXPECT_EQ(face->getEdgeAt(last)->getP1(), face->getVertexAt(last));
        EXPECT_EQ(face->getEdgeAt(last)->getP2(), face->getVertexAt(0));
        EXPECT_EQ(face->getEdgeAt(last)->getFace(), face);
    }
}

TEST(Face, AQuadSplitsAcrossAnEdge) {
    auto quad = faceThrough<alRenderQuad>(unitSquare);
    quad.getVertexAt(0)->uv1 = {4, 8};
    // A cut at 0.995 falls too near the end of the edge. It returns null and leaves the quad whole
    // for the next split.
    EXPECT_EQ(quad.splitEdge(3, 0.995f), nullptr);

    // Edge 3 runs from y = 1 down to y = 0, so 0.25 along it is y = 0.75. The quad keeps the upper
    // part, and the caller owns the lower part that is returned.
    const std::unique_ptr<alRenderQuad> rest(quad.splitEdge(3, 0.25f));
    EXPECT_EQ(cornersOf(quad), (Corners{{0, 0.75, 0}, {1, 0.75, 0}, {1, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(cornersOf(*rest), (Corners{{1, 0.75, 0}, {0, 0.75, 0}, {0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(quad.getVertexAt(0)->uv1, VqVector2f(1, 2));

    rest->calculatePlane();
    const alEdge* cut = quad.getEdgeAt(0);
    // The two edges along the cut run in opposite directions and still count as equal. Sharing
    // needs just one common end: the rest's edge 2 lies 0.75 below the cut, so it passes only with
    // the tolerance of 0.8.
    EXPECT_TRUE(cut->equals(rest->getEdgeAt(0), 0));
    EXPECT_FALSE(cut->equals(rest->getEdgeAt(1), 0));
    EXPECT_TRUE(cut->isShared(rest->getEdgeAt(1)));
    EXPECT_FALSE(cut->isShared(rest->getEdgeAt(2)));
    EXPECT_TRUE(cut->isShared(rest->getEdgeAt(2), 0.8f));
    // Only the ends of an edge are looked at. A point 0.005 beyond one end is accepted, while the
    // midpoint is not.
    const VqVector3d nearAnEnd(1.005, 0.75, 0);
    EXPECT_TRUE(cut->contains(&nearAnEnd));
    EXPECT_FALSE(cut->contains(&cut->getCenter()));
}

// Position and normal are clamped to the ends, but both texture positions are extrapolated. At t =
// 1.5 uv1 becomes 1.5 * (2, 4) = (3, 6), while the position stays that of b.
TEST(Face, ACornerBlendStopsAtItsEndsWhileItsTexturePositionsRunOn) {
    alRenderVert a;
    a.position = {1, 2, 3};
    a.normal = {0, 0, 1};
    a.uv1 = {0, 0};
    a.uv2 = {1, 1};
    alRenderVert b;
    b.position = {5, 2, 3};
    b.normal = {0, 1, 0};
    b.uv1 = {2, 4};
    b.uv2 = {3, 1};
    const struct {
        float t;
        const alRenderVert& end;
        VqVector2f uv1, uv2;
    } cases[] = {{-0.5f, a, {-1, -2}, {0, 1}}, {0.25f, a, {0.5f, 1}, {1.5f, 1}}, {1.5f, b, {3, 6}, {4, 1}}};
    for (const auto& [t, end, uv1, uv2] : cases) {
        SCOPED_TRACE(t);
        alRenderVert blend;
        blend.flags = 6;
        blend.lerp(a, b, t);
        if (t < 0 || t > 1) {
            EXPECT_EQ(blend.position, end.position);
            EXPECT_EQ(blend.normal, end.normal);
        } else {
            EXPECT_EQ(blend.position, VqVector3d(2, 2, 3));
        }
        EXPECT_EQ(blend.uv1, uv1);
        EXPECT_EQ(blend.uv2, uv2);
        EXPECT_EQ(blend.flags, 6);
    }
}

TEST(Mesh, ABoxHasOutwardFacesInAFixedOrder) {
    alMesh mesh;
    // Segment counts of 0 and -3 are taken as 1, which leaves one quad for each side.
    mesh.createBox({2, 4, 6}, 1, 0, -3);
    mesh.sortMesh();
    const Corners centers = {{0, 0, -3}, {0, 0, 3}, {-1, 0, 0}, {1, 0, 0}, {0, -2, 0}, {0, 2, 0}};
    ASSERT_EQ(mesh.getNumFaces(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(*mesh.getFaceAt(i)->getCenter(), centers[i]);
        EXPECT_THAT(normalOf(*mesh.getFaceAt(i)), IsNear(centers[i].normalized(), 1e-12));
    }
    VqVector3d hit;
    // The ray meets the top at z = 3 first, but the answer is the bottom at z = -3 because that
    // face has index 0.
    ASSERT_TRUE(mesh.intersectsRay({0, 0, 10}, {0, 0, -1}, hit));
    EXPECT_THAT(hit, IsNear(centers[0], 1e-12)) << "the first face, not the nearest";

    mesh.createBox({1, 1, 1}, 2, 3, 4);
    // A second createBox replaces the earlier faces: 2 * (2*3 + 2*4 + 3*4) = 52.
    ASSERT_EQ(mesh.getNumFaces(), 52);
    for (const alFace* face : mesh.getFaceList())
        EXPECT_NEAR(normalOf(*face).dot(*face->getCenter()), 0.5, 1e-12);
    // The box made from the faces still carries their padding of 0.00375. updateBounds shrinks it
    // to the corners themselves.
    EXPECT_EQ(mesh.getBoundingBox(), VqBox({}, 0.50375));
    mesh.updateBounds();
    EXPECT_EQ(mesh.getBoundingBox(), VqBox({}, 0.5));
}

TEST(Mesh, CornersFollowThePlacementAndOtherwiseStayExactlyPut) {
    support::Random random;
    const VqTransform placement = random.pose(1e6);
    alMesh mesh;
    // The additional transform is set beforehand and must not show in the corners, which are
    // expected at the placement alone.
    mesh.setAdditionalTransform(random.pose(100));
    mesh.createBox(placement, {2, 2, 2}, 1, 1, 1);
    const alFace& top = *mesh.getFaceAt(1);
    EXPECT_THAT(*top.getCenter(), IsNear(placement * VqVector3d(0, 0, 1), 1e-8));

    const Corners before = cornersOf(top);
    mesh.updateAll();
    EXPECT_EQ(cornersOf(top), before);

    mesh.setScale({1, 1, 5});
    mesh.updateAll();
    EXPECT_THAT(*top.getCenter(), IsNear(placement * VqVector3d(0, 0, 5), 1e-8));
}

TEST(Mesh, ACopyLiesExactlyOnItsSource) {
    support::Random random;
    alMesh source;
    source.setAdditionalTransform(random.pose(100));
    source.createBox(random.pose(100), {1, 2, 3}, 1, 1, 1);
    source.addFace(new alRenderTriangle(faceThrough<alRenderTriangle>(unitSquare)));
    source.getFaceAt(0)->getVertexAt(0)->setSelected(true);

    alMesh copy;
    copy.copyFrom(source);
    copy.updateAll();
    ASSERT_EQ(copy.getNumFaces(), 7);
    // The comparison is exact, so neither the copying nor the update after it may add rounding.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(cornersOf(*copy.getFaceAt(i)), cornersOf(*source.getFaceAt(i)));
    EXPECT_EQ(copy.getTranslation(), source.getTranslation());
    EXPECT_EQ(copy.getNodeName(), L"Box_Copy");
    EXPECT_FALSE(copy.getFaceAt(0)->getVertexAt(0)->isSelected());

    // Edges are counted per face and not merged where faces meet: 6 * 4 + 3 = 27.
    EXPECT_EQ(copy.getNumEdges(), 27);
    // The triangle was added last but stands at index 0 here, so an index does not tell the order
    // of adding.
    EXPECT_EQ(copy.getFaceAt(0)->getNumVerts(), 3);
}

TEST(Mesh, LoadedCornersAreRelativeToTheLoadedPlacement) {
    MeshNode record;
    record.position = {10, 0, 0};
    record.rotation = {0, 0, 90};
    record.scale = {2, 2, 2};
    record.nodeName = L"Floor";
    record.quads = {faceThrough<alRenderQuad>(unitSquare)};
    record.triangles = {faceThrough<alRenderTriangle>(unitSquare)};

    alMesh mesh;
    mesh.setPosition({0, 0, 7});
    mesh.updateAll();
    ASSERT_TRUE(mesh.onLoad(record));
    ASSERT_EQ(mesh.getNumFaces(), 2);
    // The square's center (0.5, 0.5, 0) is scaled to (1, 1, 0), turned to (-1, 1, 0) and moved to
    // (9, 1, 0). The mesh's earlier height of 7 must leave no trace.
    EXPECT_THAT(*mesh.getFaceAt(1)->getCenter(), IsNear(VqVector3d(9, 1, 0), 1e-12));
    EXPECT_THAT(mesh.getBoundingBox().getCenter(), IsNear(VqVector3d(9, 1, 0), 1e-12));
    EXPECT_EQ(mesh.getNodeName(), L"Floor");
    EXPECT_FALSE(mesh.isVisible());
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
