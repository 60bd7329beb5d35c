/*
 * Checks the objects beneath the curves: handles and the implementations they front, type queries,
 * points bound to a curve or surface, and bounding blocks. A handle normally owns its
 * implementation, but one made on request for an existing implementation borrows it. Points on
 * curves and surfaces evaluate when asked and keep the result until their parameter or their host
 * changes; when the host is destroyed they come loose. The tests therefore interleave questions
 * with changes, and the order of the two is what they check.
 */
#include <tests/geometry/kernel_fixtures.h>
#include <vistrane/geometry/bound_block.h>
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane.h>
#include <vistrane/geometry/plane_impl.h>

#include <filesystem>

namespace kernel_test {
namespace {

TEST(Handle, CopiesAreIndependentAndFrontTheirOwnImplementation) {
    std::vector<XoGePlane> planes;
    for (int height = 0; height < 20; ++height)
        planes.emplace_back(0, 0, 1, -height);
    // Growing and erasing move the handles to new addresses. The implementations have to point
    // back to the present ones, and index 0 now holds height 1.
    planes.erase(planes.begin());
    XoGePlane copy = planes[0];
    copy.transformBy(XoGeMatrix3d().setTranslation({0, 0, 5}));

    for (int index = 0; index < 19; ++index) {
        EXPECT_EQ(planes[index].implementation()->getHandle(false), &planes[index]);
        EXPECT_EQ(planes[index].anchorPoint().z, index + 1);
    }
    const XoGeImpPlanarEnt* implementation = copy.implementation();
    // Assigning a handle to itself must keep its implementation, not free it and then copy from
    // it.
    copy = *&copy;
    EXPECT_EQ(copy.implementation(), implementation);
    EXPECT_EQ(copy.anchorPoint().z, 6);
}

TEST(Handle, ABorrowingOneLivesAndDiesWithItsImplementation) {
    XoGeImpLinearEnt3d line;
    line.flattenTo2d(nullptr);
    // No handle exists yet, and false asks for none to be made.
    EXPECT_EQ(line.getHandle(false), nullptr);
    auto* handle = static_cast<XoGeEntity3d*>(line.getHandle(true));
    EXPECT_EQ(handle->ownership(), XoGeHandle::Ownership::Borrower);
    EXPECT_EQ(line.typeCode(), -18);

    // A borrower leaves the implementation alone when it is deleted, and the line lives on the
    // stack. The next request makes a new handle for the same line.
    delete handle;
    handle = static_cast<XoGeEntity3d*>(line.getHandle(true));
    EXPECT_TRUE(handle->isOn({3, 0, 0}));
    *handle = XoGePlane();
    EXPECT_EQ(handle->ownership(), XoGeHandle::Ownership::Owner);
    EXPECT_FALSE(line.isOn({0, 3, 0}, tol));
}

TEST(Entity, AnswersToItsClassesAndWithStoredCodesToItsForm) {
    const auto kindsOf = [](const XoGeImpEntity3d& entity, bool useStoredCode) {
        std::vector<int> codes;
        for (int code = 0; code < 80; ++code)
            if (entity.belongsToKind(XoGeEntityType(code), useStoredCode))
                codes.push_back(code);
        return codes;
    };
    using testing::ElementsAre;
    EXPECT_THAT(kindsOf(XoGeImpPlanarEnt(), false), ElementsAre(1, 24, 28, 67));
    EXPECT_THAT(kindsOf(XoGeImpPlanarEnt(), true), ElementsAre(1, 24, 25, 28, 67));
    EXPECT_THAT(kindsOf(XoGeImpLinearEnt3d(true, false), true), ElementsAre(1, 15, 21, 27, 67));
    EXPECT_THAT(kindsOf(*XoGeLine2d().implementation(), false), ElementsAre(1, 15, 21, 67));
    // By its class the 2D line answers like a 3D one. With the stored code those answers give way
    // to the 2D kinds, except for 67, which stays.
    EXPECT_THAT(kindsOf(*XoGeLine2d().implementation(), true), ElementsAre(0, 14, 18, 20, 67));
    EXPECT_THAT(kindsOf(XoGeImpPointOnCurve3d(), true), ElementsAre(1, 3, 7, 67));
}

TEST(Entity, TurnsScalesAndReflects) {
    XoGeImpPosition3d position(1, 0, 0);
    const XoGeImpPlanarEnt mirror(0, 0, 1, -1);
    // Step by step: the turn gives (0, 1, 0), scaling about (1, 0, 0) gives (-1, 2, 0), the
    // translation (-1, 3, 0), and the mirror at z = 1 lifts z from 0 to 2.
    position.turnAbout(pi / 2, Vector::zAxis, {}).scaleAbout(2, {1, 0, 0}).translateBy({0, 1, 0}).reflectIn(&mirror);
    EXPECT_EQ(position.point3d(), Point(-1, 3, 2));
}

TEST(ExternalLibrary, IsNeverTakenFromTheWorkingFolder) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(STAND_IN_FOLDER);
    // Without the file in the working folder a null answer below would prove nothing.
    EXPECT_TRUE(std::filesystem::exists("libxogex229.so"));
    XoGeImpPlanarEnt plane;
    EXPECT_EQ(plane.externalEntity(), nullptr);
    plane.reverseNormal();
    EXPECT_EQ(plane.externalEntity(), nullptr);
    // The working folder belongs to the whole process, so later tests need it back. Failed EXPECT
    // checks do not leave the test early, so this line is reached.
    std::filesystem::current_path(previous);
}

TEST(PointOnCurve, EvaluatesOnceAndFollowsItsCurve) {
    auto circle = std::make_unique<FormulaCurve>(ellipse(2, 2));
    XoGeImpPointOnCurve3d point(circle.get(), pi / 2);
    EXPECT_EQ(point.point3d(), Point(0, 2, 0));
    EXPECT_TRUE(point.isOn({0, 2, 0}, tol));
    // Both questions above are answered by one evaluation of the curve.
    EXPECT_EQ(circle->evaluations, 1);

    double curvature = 0;
    Vector inward;
    ASSERT_TRUE(point.curvature(curvature, inward));
    EXPECT_NEAR(curvature, 0.5, 1e-15);
    // The vector is not brought to unit length: it is as long as the radius, 2, while the
    // curvature is 1 / 2.
    EXPECT_EQ(inward, Vector(0, -2, 0));
    // The fourth derivative of this circle would be (0, 2, 0); the zero vector says that this
    // order is not provided.
    EXPECT_EQ(point.deriv(4), Vector());

    circle->translateBy({0, 0, 1});
    EXPECT_EQ(point.point3d(), Point(0, 2, 1));
    const XoGeImpPointOnCurve3d bound = point;
    EXPECT_TRUE(point.isEqualTo(&bound, tol));
    EXPECT_FALSE(XoGeImpPointOnCurve3d().isEqualTo(&bound, tol));
    // Destroying the curve releases the points bound to it. They report no curve and fall back to
    // the origin instead of following a dangling pointer.
    circle.reset();
    EXPECT_EQ(bound.curve(), nullptr);
    EXPECT_EQ(point.point3d(), Point::origin);
}

TEST(PointOnCurve, CarriesItsOwnTransformThroughCopies) {
    const XoGeImpLinearEnt3d axis;
    XoGeImpPointOnCurve3d point(&axis, 1);
    point.translateBy({1, 0, 0}).turnAbout(pi / 2, Vector::zAxis, {});
    point = *&point;
    XoGeImpPointOnCurve3d copy;
    copy = point;
    // The own transform applies after the evaluation: (2, 0, 0) moves to (3, 0, 0) and turns to
    // (0, 3, 0). The axis itself stays unchanged.
    EXPECT_EQ(copy.pointAt(2), Point(0, 3, 0));
    EXPECT_EQ(point.deriv(1), Vector::yAxis);
    EXPECT_EQ(axis.pointAt(1), Point(1, 0, 0));

    const XoGeImpLinearEnt3d another;
    // Binding to another curve drops the point's own transform but keeps the parameter 1.
    EXPECT_EQ(point.setCurve(&another).point3d(), Point(1, 0, 0));
}

TEST(PointOnCurve, KeepsAGivenPositionWhileDerivativesMatchTheParameter) {
    const FormulaCurve circle = ellipse(1, 1);
    XoGeImpPointOnCurve3d point(&circle);
    // Fills the stored derivative at the old parameter, which must not be taken for the one at pi
    // below.
    point.deriv(1);
    // The given position is 1e-3 off the true (-1, 0, 0). It is kept even after the derivative has
    // been evaluated at pi.
    point.setParameter(pi, {-1, 1e-3, 0});
    EXPECT_EQ(point.deriv(1), -Vector::yAxis);
    EXPECT_EQ(point.point3d(), Point(-1, 1e-3, 0));

    point.pointAt(pi / 2);
    EXPECT_EQ(XoGeImpPointOnCurve3d(point).deriv(1), -Vector::xAxis);
}

TEST(PointOnSurface, FollowsItsSurface) {
    auto plane = std::make_unique<XoGeImpPlanarEnt>();
    XoGeImpPointOnSurface point;
    plane->closestBoundPointTo(Point(1, 2, 3), point, tol);
    // The copy gets a translation of its own on top of the plane's, so both follow the plane but
    // stay one unit apart.
    XoGeImpPointOnSurface moved = point;
    moved.translateBy({1, 0, 0});
    plane->translateBy({0, 0, 7});
    EXPECT_EQ(point.point3d(), Point(1, 2, 7));
    EXPECT_EQ(moved.point3d(), Point(2, 2, 7));
    EXPECT_FALSE(moved.isEqualTo(&point, tol));
    plane.reset();
    EXPECT_EQ(point.surface(), nullptr);
}

TEST(BoundBlock, HoldsItsPointsAfterAnyAffineMap) {
    Random random;
    for (int round = 0; round < 20; ++round) {
        XoGeBoundBlock3d block = round % 2 ? XoGeBoundBlock3d(random.point(), random.point())
                                           : XoGeBoundBlock3d(random.point(), random.vector(), random.vector(), {});
        Point base;
        Vector a, b, c;
        block.get(base, a, b, c);
        // Makes sure that the block is not simply too large, in which case the checks below would
        // pass without meaning.
        EXPECT_FALSE(block.isOn(base + a * 1.01));
        const XoGeMatrix3d matrix = random.affineMap();
        block.transformBy(matrix);
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of corner choose the near or far end of each side. Staying 0.001 inside
            // keeps rounding from deciding the result.
            const auto share = [&](int bit) { return corner & bit ? 0.999 : 0.001; };
            EXPECT_TRUE(block.isOn(matrix * (base + a * share(1) + b * share(2) + c * share(4))));
        }
    }
}

TEST(BoundBlock, SwellsFlatSidesToo) {
    const auto swollen = [](XoGeImpBoundBlock3d block) {
        Point min, max;
        block.swell(0.5).getMinMaxPoints(min, max);
        return std::vector{min, max};
    };
    using testing::ElementsAre;
    EXPECT_THAT(swollen({{1, 4, 3}, {1, 0, 0}}), ElementsAre(Point(0.5, -0.5, -0.5), Point(1.5, 4.5, 3.5)));
    EXPECT_THAT(swollen({}), ElementsAre(Point(-0.5, -0.5, -0.5), Point(0.5, 0.5, 0.5)));
    // A side may point backwards: y runs from 0 to -2, so the least value is -2 - 0.5.
    EXPECT_THAT(swollen(XoGeImpBoundBlock3d().set({}, {}, {0, -2, 0}, {})),
                ElementsAre(Point(-0.5, -2.5, -0.5), Point(0.5, 0.5, 0.5)));
}

TEST(BoundBlock, PrincipalBoxHasASideForEachDimensionOfThePoints) {
    Random random;
    const Vector axes[] = {random.vector(), random.vector(), random.vector()};
    for (int dimension = 1; dimension <= 3; ++dimension) {
        XoGePoint3dArray points;
        for (int index = 0; index < 20; ++index) {
            points.append({1, 2, 3});
            // Adds multiples of the first few axes to a fixed point, so the points fill a line, a
            // plane or a solid.
            for (int axis = 0; axis < dimension; ++axis)
                points.last() += axes[axis] * random.real(-1, 1);
        }
        XoGeImpBoundBlock3d block;
        block.setToPrincipalBox(points, 1e-9);
        for (int side = 0; side < 3; ++side)
            EXPECT_EQ(block.sides()[side].isNearZero(), side >= dimension);
        // A flat box has no thickness to take up rounding, so it is widened a little before the
        // points are tested.
        block.swell(1e-8);
        for (const Point& point : points)
            EXPECT_TRUE(block.isOn(point, tol));
    }
}

} // namespace
} // namespace kernel_test
