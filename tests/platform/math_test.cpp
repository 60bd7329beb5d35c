/*
 * Checks the math types against values worked out by hand, against each other, and against brute
 * force on random input. It goes from rotations, transforms and projections to boxes, then to the
 * numeric helpers and the table of normals, and ends with the octree structure and polygon
 * triangulation. Several tests fix conventions that other code can depend on, such as the order of
 * rotations, the numbering of box corners and the layout of stored data.
 */
#include <vistrane/geometry/matrix.h>
#include <vistrane/geometry/plane.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/platform/math/math.h>
#include <vistrane/platform/math/normals.h>
#include <vistrane/platform/math/octree_structure.h>
#include <vistrane/platform/math/oriented_box.h>
#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/math/triangulation.h>

#include <support/matchers.h>
#include <support/random.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using namespace Calvenor::Vistrane::Foundation;
using support::IsNear;

// Compares row by row, since different angles or quaternions can describe the same rotation and
// only the matrices are comparable.
void expectSameMatrix(const VqRotationMatrix& a, const VqRotationMatrix& b) {
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_THAT(a.getRow(row), IsNear(b.getRow(row), 1e-10));
}

TEST(Rotation, ScalesThenTurnsAboutXThenYThenZ) {
    const VqRotationMatrix m({90, 90, 90}, {2, 3, 4});
    EXPECT_THAT(m * VqVector3d(1, 0, 0), IsNear(VqVector3d(0, 0, -2), 1e-14));
    // The y axis becomes (0, 3, 0) by the scale, (0, 0, 3) by the turn about X, (3, 0, 0) by the
    // turn about Y and (0, 3, 0) again by the turn about Z. Any other order would end elsewhere
    // for at least one of the three axes.
    EXPECT_THAT(m * VqVector3d(0, 1, 0), IsNear(VqVector3d(0, 3, 0), 1e-14));
    EXPECT_THAT(m * VqVector3d(0, 0, 1), IsNear(VqVector3d(4, 0, 0), 1e-14));
}

TEST(Rotation, TakesThreeAxesAsRowsOrAsColumns) {
    const VqVector3d a(1, 2, 3), b(4, 5, 6), c(7, 8, 10);
    // A matrix times (0, 1, 0) is its second column, which tells rows from columns: (2, 5, 8) if
    // the vectors are rows, b if they are columns.
    EXPECT_EQ(VqRotationMatrix::fromRows(a, b, c) * VqVector3d(0, 1, 0), VqVector3d(2, 5, 8));
    EXPECT_EQ(VqRotationMatrix::createFromVectors(a, b, c) * VqVector3d(0, 1, 0), b);

    const VqTransform scaled(VqRotationMatrix::fromRows(a, b, c), {9, 9, 9});
    // Side, up and view are the first row, the second row and the negated third row. They come
    // back at their full length, not normalised.
    EXPECT_EQ(std::tuple(getSide(scaled), getUp(scaled), getView(scaled)), std::tuple(a, b, -c));
    EXPECT_EQ(scaled.rotateOnly({0, 1, 0}), VqVector3d(2, 5, 8));
}

TEST(Rotation, EulerAnglesRoundTripAlsoInAndNearGimbalLock) {
    support::Random random;
    for (int i = 0; i < 200; ++i) {
        const VqVector3d angles{random.real(-179, 179), random.real(-89, 89), random.real(-179, 179)};
        // Scale is part of the matrix but must not leak into the angles. With y inside ±89 degrees
        // the three angles are unique and can be compared directly.
        EXPECT_THAT(VqRotationMatrix(angles, random.vector(0.1, 9)).toEulerAngle(), IsNear(angles, 1e-9));
        // At y = ±90 the turns about X and Z share one axis, so many angle pairs give the same
        // rotation. Here only the matrix must survive the round trip. The value just below 90
        // covers the range where the usual formulas lose their precision.
        for (const double y : {90.0, -90.0, 90 - 1e-9}) {
            const VqRotationMatrix locked({angles.x, y, angles.z});
            expectSameMatrix(VqRotationMatrix(locked.toEulerAngle()), locked);
        }
    }
}

TEST(Rotation, QuaternionsAgreeWithMatrices) {
    support::Random random;
    // The axis has length 2, so it must be normalised inside, and the angle is in radians.
    expectSameMatrix(VqRotationMatrix(VqQuaternion::fromAxisAngle({0, 2, 0}, 0.7)), VqRotationMatrix::rotY(0.7));
    for (int i = 0; i < 200; ++i) {
        const VqRotationMatrix a = random.pose(0).getRotation(), b = random.pose(0).getRotation();
        expectSameMatrix(VqRotationMatrix(a.toQuaternion()), a);
        expectSameMatrix(VqRotationMatrix(a.toQuaternion() * b.toQuaternion()), a * b);
    }
    // A turn by 2π - 1 ends where a turn by -1 does. The interpolation must take the short way, so
    // a quarter of it is -0.25, not (2π - 1) / 4, which is about 1.32.
    const auto longWayRound = VqQuaternion::fromAxisAngle({0, 0, 1}, 2 * std::numbers::pi - 1);
    expectSameMatrix(VqRotationMatrix(VqQuaternion::slerp({}, longWayRound, 0.25)), VqRotationMatrix::rotZ(-0.25));
}

TEST(Transform, InvertsComposesAndConvertsAnyAffineMap) {
    support::Random random;
    for (int i = 0; i < 100; ++i) {
        const VqTransform a = random.pose(50), b(VqRotationMatrix(random.vector(-180, 180), {2, -0.5, 3}), {1, 2, 3});
        // An uneven, mirroring scale applied after a rotation gives a shear, which cannot be
        // inverted by transposing the rotation and dividing by a scale.
        const VqTransform sheared = b * a;
        const VqVector3d p = random.vector(-10, 10);
        EXPECT_THAT(sheared * p, IsNear(b * (a * p), 1e-10));
        EXPECT_THAT(sheared.getInverse() * (sheared * p), IsNear(p, 1e-10));
        EXPECT_THAT(sheared.toXoGeMatrix3d() * toXoGePoint(p), IsNear(sheared * p, 1e-10));

        double values[16];
        sheared.toColumnMajor(values);
        // In column-major order the element at row r and column c has index 4c + r, so 13 is row 1
        // of the translation column and 1 is row 1 of the first column.
        EXPECT_EQ(values[13], sheared.getTranslation().y);
        EXPECT_EQ(values[1], sheared.getRotation()(1, 0));
        EXPECT_EQ(VqTransform::fromColumnMajor(values), sheared);
        EXPECT_THAT(VqMatrix4x4T<double>(values).multiplyRowMajor(p), IsNear(sheared * p, 1e-10));
    }
}

TEST(Projection, MapsTheViewVolumeOntoOpenGLsCube) {
    const VqVector3d eye(5, -3, 2);
    const auto view = VqTransform::lookAt(eye, eye + VqVector3d(0, 7, 0), {0, 0, 1});
    EXPECT_THAT(getSide(view), IsNear(VqVector3d(1, 0, 0), 1e-15));
    EXPECT_THAT(getUp(view), IsNear(VqVector3d(0, 0, 1), 1e-15));
    EXPECT_THAT(getView(view), IsNear(VqVector3d(0, 1, 0), 1e-15));

    VqProjection perspective, orthographic;
    perspective.setPerspective(45, 2, 1, 10);
    orthographic.setOrthographic(-1, 20, -2, 10, 1, 10);
    // The eye looks along +y with z up, so this point is 20 to the side, 10 up and 10 deep. The 45
    // degrees are measured from the view axis to the top edge: at depth 10 the top is at 10 and,
    // with aspect 2, the side at 20. The orthographic limits are chosen to put the same point in
    // the corner.
    const VqVector3d farTopRight = eye + VqVector3d(20, 10, 10);
    for (const VqProjection& projection : {perspective * view, orthographic * view}) {
        EXPECT_THAT(projection.transformPoint(farTopRight), IsNear(VqVector3d(1, 1, 1), 1e-12));
        EXPECT_THAT(projection.getInverse().transformPoint({1, 1, 1}), IsNear(farTopRight, 1e-11));
        // Depth 1 is the near plane, which maps to z = -1, while the far plane maps to +1.
        EXPECT_NEAR(projection.transformPoint(eye + VqVector3d(0, 1, 0)).z, -1, 1e-12);
    }
}

TEST(Box, EmptyStaysEmptyAndTouchingBoxesMeet) {
    const VqBox unit({0, 0, 0}, {1, 1, 1});
    // An empty box has its minimum at DBL_MAX and its maximum at -DBL_MAX. An amount of 1e300 is
    // large enough to change these values in plain arithmetic, where a small one would vanish in
    // rounding, so expand() has to treat emptiness on its own.
    for (const VqBox& box : {VqBox().expand(1e300), VqBox().getTransformed(support::Random().pose(5)),
                             VqBox().getTranslated({1, 2, 3}), VqOrientedBoundingBox(VqBox()).getBounds()}) {
        EXPECT_EQ(box, VqBox());
        EXPECT_FALSE(box.intersectWith(unit));
    }
    // The number is a half extent: this box starts at 2 - 1 = 1 and touches the unit box in one
    // point, which counts as meeting. With 2.001 it starts at 1.001 and misses.
    EXPECT_TRUE(unit.intersectWith(VqBox({2, 2, 2}, 1.0)));
    EXPECT_FALSE(unit.intersectWith(VqBox({2, 2, 2.001}, 1.0)));
    EXPECT_EQ(unit.getCorner(6), VqVector3d(0, 1, 1));
    EXPECT_EQ(unit.getCorner(4), VqVector3d(0, 0, 1));
    EXPECT_EQ(VqBox(), VqBox({DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, -DBL_MAX}));

    EXPECT_TRUE(LegacyBox2f::fromVqBox({}).toVqBox2D().isEmpty());
    const LegacyBox2f stored = LegacyBox2f::fromVqBox({{1, 2}, {3, 4}});
    const float expected[6] = {1, 2, 3, 4, 0, 0};
    // The bytes are compared because the layout is what matters: minimum, maximum, then two floats
    // that must be zero.
    EXPECT_EQ(std::memcmp(&stored, expected, sizeof stored), 0);
}

TEST(Box, TransformAndSlabTestAgreeWithTheCorners) {
    support::Random random;
    for (int i = 0; i < 300; ++i) {
        const VqBox box = random.box(5, 4);
        const VqTransform pose = random.pose(1e5);
        const XoGePlane plane(toXoGePoint(random.vector(-3, 3)), toXoGeVector(random.direction()));
        VqBox expected;
        bool someBelow = false, someAbove = false;
        for (const VqVector3d& corner : getCorners(box)) {
            expected.updateBounds(pose * corner);
            // Signed distance is linear, so its extremes over a box are at corners. The slab is
            // missed only if all corners lie beyond the same face: with distances from 0.7 to 3,
            // none is <= 0.5.
            someBelow |= plane.signedDistanceTo(toXoGePoint(corner)) <= 0.5;
            someAbove |= plane.signedDistanceTo(toXoGePoint(corner)) >= -0.5;
        }
        EXPECT_EQ(box.getTransformed(pose), expected);
        EXPECT_EQ(box.intersectWith(plane, 0.5), someBelow && someAbove);
    }
}

TEST(Box, SidesPointOutwardAlsoWhenMirrored) {
    const VqBox box({1, 2, 3}, {3, 6, 9});
    const VqOrientedBoundingBox mirrored(VqTransform(VqRotationMatrix({20, 30, 40}, {1, -1, 1}), {7, 8, 9}), {2, 4, 6});
    for (int side = 0; side < VqBox::sideCount; ++side) {
        // The extents are 2, 4 and 6, and sides come in pairs per axis, so sides 0 and 1 are at
        // distance 1 from the centre, 2 and 3 at distance 2, and 4 and 5 at distance 3. A negative
        // distance for the centre means that the normal points outward.
        const int halfExtent = side / 2 + 1;
        EXPECT_NEAR(box.getSide(side).signedDistanceTo(toXoGePoint(box.getCenter())), -halfExtent, 1e-12);
        EXPECT_NEAR(mirrored.getSide(side).signedDistanceTo({7, 8, 9}), -halfExtent, 1e-12);
        // Even sides are tested with corner 0, which has all minima, and odd ones with corner 7,
        // which has all maxima.
        EXPECT_NEAR(mirrored.getSide(side).signedDistanceTo(toXoGePoint(getCorners(mirrored)[side % 2 * 7])), 0, 1e-12);
    }
}

TEST(OrientedBox, FitHoldsEveryPointAndFindsATurnedBox) {
    support::Random random;
    for (int i = 0; i < 4; ++i) {
        const VqOrientedBoundingBox truth(random.pose(1000), {20, 5, 2});
        std::vector<VqVector3d> points;
        std::ranges::copy(getCorners(truth), std::back_inserter(points));
        while (points.size() < 100U * (i + 1))
            points.push_back(truth.getTransform() * random.pointIn(truth.getLocalBox()));

        const auto fit = VqOrientedBoundingBox::approximateTightFitFromRange(points);
        // The true box has volume 20 * 5 * 2 = 200, and its corners are among the points. The fit
        // may be at most 5 percent larger.
        EXPECT_LT(fit.getSize().x * fit.getSize().y * fit.getSize().z, 200 * 1.05);
        // Points on the surface of the fit can fall just outside by rounding, hence the tiny
        // padding.
        const VqOrientedBoundingBox padded(fit.getTransform(), fit.getSize() * (1 + 1e-9));
        EXPECT_TRUE(std::ranges::all_of(points, [&](const VqVector3d& p) { return padded.contains(p); }));
    }
    EXPECT_TRUE(VqOrientedBoundingBox::approximateTightFitFromRange({}).isEmpty());
}

TEST(Math, SaturatesAndKnowsOppositeVectorsAreParallel) {
    EXPECT_EQ(VqMath::saturate<int>(-2.9), -2);
    EXPECT_EQ(VqMath::saturate<int>(-1e300), std::numeric_limits<int>::min());
    // 2^64 is one more than the largest value. That largest value itself rounds to 2^64 as a
    // double, so a plain "greater than" against it would let this input through to an undefined
    // conversion.
    EXPECT_EQ(VqMath::saturate<std::uint64_t>(0x1p64), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(VqMath::saturate<int>(NAN), 0);
    EXPECT_TRUE(VqMath::areParallel({1, 2, 3}, {-2, -4, -6.001}, 0.001));
    EXPECT_FALSE(VqMath::areParallel({1, 2, 3}, {1, 2, 3.1}, 0.001));
}

TEST(Normals, TableIsTheOneThatFilesRelyOn) {
    // Index 0 stands for no normal. After it come six cube faces of 52 * 52 = 2704 cells, 16'225
    // entries in all. Face 3 is -y, with the row along x and the column along z. Cell centres are
    // at (i + 0.5) / 26 - 1, so row 3 gives x = -0.865 and column 50 gives z = 0.942.
    const VqVector3d minusYRow3Column50((3 + 0.5) / 26 - 1, -1, (50 + 0.5) / 26 - 1);
    EXPECT_THAT(NormalUtils::normalForIndex(1 + 2704 * 3 + 52 * 3 + 50), IsNear(minusYRow3Column50.normalized(), 1e-7));
    for (const int none : {0, -1, 16'225, 16'383})
        EXPECT_EQ(NormalUtils::normalForIndex(none), VqVector3f(0, 0, 1));
    EXPECT_EQ(NormalUtils::indexForNormal(VqVector3d()), 0);
    for (int index = 1; index < NormalUtils::normalCount; ++index)
        ASSERT_EQ(NormalUtils::indexForNormal(NormalUtils::normalForIndex(index)), index);
}

TEST(Normals, AnyDirectionComesBackWithinOnePointSixDegrees) {
    support::Random random;
    for (int i = 0; i < 20'000; ++i) {
        // (1, 1, 1) is a corner of the cube, where the computed row and column are 52 and must be
        // held to 51.
        const VqVector3d direction = i == 0 ? VqVector3d(1, 1, 1).normalized() : random.direction();
        const VqVector3d back(NormalUtils::normalForIndex(NormalUtils::indexForNormal(direction * 1e-20)));
        // Cells are 1/26 wide, so a direction is at most sqrt(2) / 52 = 0.0272 from its cell's
        // centre on a face at distance 1, which is about 1.56 degrees. The factor 1e-20 shows that
        // the input's length does not matter.
        ASSERT_GT(back.dot(direction), std::cos(VqMath::toRadians(1.6)));
    }
}

TEST(OctreeStructure, AgreesWithItsListOfCells) {
    using Overlap = VqOctreeStructureVec::Overlap;
    support::Random random;
    VqOctreeStructureVec::Builder builder({0, 0, 0}, 16, 4);
    std::vector<VqBox> cells;
    for (int i = 0; i < 30; ++i) {
        const int depth = random.integer(i < 2 ? 1 : 2, 4);
        const double size = 16 >> depth;
        const VqVector3d p = random.vector(0, 16);
        // Truncation finds the cell around p: at depth 2 the size is 4, and a coordinate of 13
        // gives 3 * 4 = 12.
        const VqVector3d min = VqVector3d(VqVector3T<int>(p / size)) * size;
        builder.addCell(p, depth);
        cells.emplace_back(min, min + VqVector3d(size, size, size));
    }
    const auto tree = builder.build();

    int verdicts[3] = {};
    for (int i = 0; i < 600; ++i) {
        const VqBox box = random.box(9, 3).getTranslated({8, 8, 8});
        const Overlap overlap = tree->intersect(box);
        ++verdicts[static_cast<int>(overlap)];
        for (int k = 0; k < 10; ++k) {
            const VqVector3d p = random.pointIn(box);
            const bool inside = std::ranges::any_of(cells, [&](const VqBox& cell) { return cell.contains(p); });
            ASSERT_EQ(tree->contains(p), inside);
            // A single point can disprove only one verdict: one inside rules out Outside, and one
            // outside rules out Inside. A partial overlap is allowed either way, so the counts
            // below make sure that all three verdicts occur.
            ASSERT_NE(overlap, inside ? Overlap::Outside : Overlap::Inside);
        }
    }
    EXPECT_THAT(verdicts, testing::Each(testing::Gt(5)));
}

TEST(OctreeStructure, StoresCellsBreadthFirstAndRefusesDamage) {
    VqOctreeStructureVec::Builder builder({0, 0, 0}, 4, 2);
    builder.addPoint({1.5, 0.5, 0.5});
    builder.addCell({0.5, 0.5, 3}, 1);
    // The point lies in child 0 of the root and there in child 1, since x is between 1 and 2. The
    // cell is child 4, as z is in the upper half. So the root has bits 0 and 4 (0x11), child 0 has
    // bit 1 (0x02), child 4 is included (0x100), and the grandchild (0x100) comes last, after the
    // whole level above it.
    EXPECT_TRUE(std::ranges::equal(builder.build()->elements(), std::array{0x11U, 0x02U, 0x100U, 0x100U}));

    // In order: a child is promised but absent, an element is left over, an included element also
    // has a child, an undefined bit is set, and the tree goes deeper than the allowed 2.
    const std::vector<std::uint32_t> damaged[] = {
        {0x03, 0x100}, {0x100, 0x100}, {0x101, 0x100}, {0x200}, {0x01, 0x01, 0x01, 0x100}};
    for (const auto& elements : damaged)
        EXPECT_EQ(VqOctreeStructureVec::fromElements({}, 4, 2, elements), nullptr);
    EXPECT_EQ(VqOctreeStructureVec::fromElements({}, NAN, 2, {0x100}), nullptr);
}

TEST(OctreeStructure, FindsEachCellOfALargeTreeThroughItsIndex) {
    constexpr int depth = 6, side = 1 << depth;
    support::Random random;
    VqOctreeStructureVec::Builder builder({0, 0, 0}, side, depth);
    std::set<std::array<int, 3>> included;
    for (int i = 0; i < 3000; ++i) {
        const VqVector3d p = random.vector(0, side);
        builder.addPoint(p);
        included.insert({int(p.x), int(p.y), int(p.z)});
    }
    const auto tree = builder.build();
    // The tree must span many groups, or lookups would hardly use the index.
    ASSERT_GT(tree->elements().size(), 100 * VqOctreeStructureVec::groupSize);
    std::vector<VqVector3d> probes;
    // Random probes seldom hit one of the few included cells, so each of these gets a probe of its
    // own.
    for (const auto& [x, y, z] : included)
        probes.emplace_back(x + random.real(0, 1), y + random.real(0, 1), z + random.real(0, 1));
    for (int i = 0; i < 20'000; ++i)
        probes.push_back(random.vector(0, side));
    for (const VqVector3d& p : probes)
        ASSERT_EQ(tree->contains(p), included.contains({int(p.x), int(p.y), int(p.z)}))
            << p.x << " " << p.y << " " << p.z;
}

TEST(OctreeStructure, KnowsHowManyElementsADepthAllowsAndHoldsNoMore) {
    // The count is 1 + 8 + 64 + ... = (8^(depth + 1) - 1) / 7, so depth 2 gives 73. At depth 21
    // the result still fits in 64 bits although 8^22 does not. Deeper trees saturate, and depths
    // outside 0 to 32 give 0.
    const std::pair<int, std::uint64_t> counts[] = {
        {-1, 0},          {0, 1},           {1, 9}, {2, 73}, {9, 153'391'689}, {21, 10'540'996'613'548'315'209ULL},
        {22, UINT64_MAX}, {32, UINT64_MAX}, {33, 0}};
    for (const auto& [depth, count] : counts)
        EXPECT_EQ(VqOctreeStructureVec::maxElementCount(depth), count) << depth;

    std::vector<std::uint32_t> whole(73, VqOctreeStructureVec::includedBit);
    // The root and its 8 children have all children, and the remaining 64 elements are included
    // cells. This full tree fits depth 2 exactly and must be refused for depth 1.
    std::fill_n(whole.begin(), 9, VqOctreeStructureVec::childMask);
    EXPECT_TRUE(VqOctreeStructureVec::fromElements({}, 4, 2, whole));
    EXPECT_EQ(VqOctreeStructureVec::fromElements({}, 4, 1, whole), nullptr);
}

TEST(Triangulation, CoversConcaveAndCrossedPolygonsOfEitherWinding) {
    struct Case {
        std::vector<VqVector2d> polygon;
        double area;
    };
    // The areas are 9 - 2 = 7 for the U shape, two triangles of area 1 for the crossed one, and 0
    // for points on a line, which must still succeed.
    const Case cases[] = {{{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 7},
                          {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, 2},
                          {{{0, 0}, {1, 1}, {2, 2}}, 0}};
    for (auto [polygon, area] : cases) {
        for (int winding = 0; winding < 2; ++winding, std::ranges::reverse(polygon)) {
            std::vector<VqVector2d> points;
            ASSERT_TRUE(VqMeshUtilities::getTesselationPoints(polygon, points));
            double signedSum = 0, sum = 0;
            for (std::size_t i = 0; i < points.size(); i += 3) {
                const double triangle = (points[i + 1] - points[i]).cross(points[i + 2] - points[i]) / 2;
                signedSum += triangle;
                sum += std::abs(triangle);
            }
            // Equal signed and absolute sums mean that no triangle is clockwise, whichever way the
            // input runs. The crossed polygon needs this most, as its two halves run in opposite
            // directions and its own signed area is 0.
            EXPECT_NEAR(signedSum, area, 1e-12);
            EXPECT_NEAR(sum, area, 1e-12);
        }
    }
}

} // namespace
