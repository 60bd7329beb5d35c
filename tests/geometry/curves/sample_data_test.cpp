/*
 * Checks the records that stand in for a curve in numeric searches, and the fitting of lines and
 * planes to points. Samples live in a linked list whose indices stay put while new records are
 * threaded between old ones. A tree over the same samples halves the parameter range node by node
 * and bounds the points, and further down the tangents, of every stretch. The data can be linked
 * to its curve, which then hands it out again until a change drops it.
 */
#include <tests/geometry/curves/shapes.h>
#include <vistrane/geometry/numeric/point_fit.h>
#include <vistrane/geometry/sample_data.h>

#include <gmock/gmock.h>

namespace {

using namespace shapes;
using testing::ElementsAre;

std::vector<double> firstValues(const XoGeSampleList& samples) {
    std::vector<double> values;
    // Follows the links from record 0 to the tail, so the values come in list order, not in the
    // order of their indices. Both ends are included.
    samples.forEachBetween(0, samples.tail(), [&](int index) { values.push_back(samples.valuesAt(index)[0]); });
    return values;
}

XoGeOwned<XoGeCurveSampleData> sampleDataOf(XoGeImpPointOnCurve3d& onCurve, int dimension) {
    XoGeCurveSampleData* data = nullptr;
    // Returns the data already linked to the curve if there is some, which the last of the curve
    // tests relies on, and builds it otherwise.
    getCurveSampleData(onCurve, onCurve.curve()->interval(), dimension, data, XoGeMatrix3d::identity, 0.0);
    return XoGeOwned<XoGeCurveSampleData>(data);
}

TEST(SampleList, InsertsWithoutMovingRecordsAndStartsAnewWhenCleared) {
    XoGeSampleList samples;
    for (int k = 0; k < 257; ++k)
        samples.append({double(k)});
    EXPECT_EQ(samples.capacity(), 512);
    samples.setCursor(0);
    // The new record gets the next free index, 257, but stands between records 0 and 1. So the
    // tail remains 256, and the count from 0 to 1, ends included, is 3.
    samples.insertAfterCursor({0.5});
    EXPECT_EQ(samples.tail(), 256);
    EXPECT_EQ(samples.countBetween(0, 1), 3);
    EXPECT_EQ(samples.middleOf(0, 1), 257);

    samples.clear();
    // After clear there is no record for the cursor to stand on, so this insertion has to start
    // the list.
    samples.insertAfterCursor({7.0});
    samples.insertAfterCursor({8.0});
    EXPECT_THAT(firstValues(samples), ElementsAre(7, 8));
}

TEST(SampleData, RefiningHalvesEveryGapOfARun) {
    const auto curve = line({}, Vector::xAxis);
    XoGeImpPointOnCurve3d onCurve(curve.get());
    XoGeSampleList samples;
    int first = -1, last = -1, mid = -1;
    // On the empty list this lays nine samples at 0, 1, up to 8, so the middle one has index 4.
    sampleCurve(onCurve, 0, 8, 2, samples, first, last, mid);
    EXPECT_EQ(std::tuple(first, mid, last), std::tuple(0, 4, 8));
    // The run is now given by the records first = 0 to last = 2. Its two gaps are halved, while
    // the samples beyond 2 stay as they are.
    last = 2;
    sampleCurve(onCurve, 0, 2, 2, samples, first, last, mid);
    EXPECT_THAT(firstValues(samples), ElementsAre(0, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(mid, 1);
    // The line has no bounds, so the tree covers a finite stretch of it instead.
    EXPECT_EQ(sampleDataOf(onCurve, 3)->tree().root()->range, XoGeRange(-1e6, 1e6));
}

TEST(SampleData, EveryNodeBoundsItsStretchOfTheCurveAndItsTangents) {
    const auto curve = ellipse({1, 2, 3}, 3, 1);
    curve->transformBy(skewTurn());
    XoGeImpPointOnCurve3d onCurve(curve.get());
    const auto data = sampleDataOf(onCurve, 3);
    XoGeSampleTree& tree = data->tree();
    for (int depth = 0; depth < 12; ++depth) {
        // Bounds the node under the cursor, which the adding of a half at the end of this loop
        // moves one level down.
        prepareNode(onCurve, 3, data->samples(), tree);
        const XoGeSampleNode& node = *tree.cursorNode();
        // The root must have no cone, from depth 2 on there must be one, and depth 1 may go either
        // way.
        EXPECT_TRUE(depth < 2 || node.hasCone);
        EXPECT_TRUE(depth > 0 || !node.hasCone);
        for (double share = 0; share <= 1; share += 0.07) {
            const Point point = onCurve.pointAt(std::lerp(node.range.lower(), node.range.upper(), share));
            // Belongs to the parameter just evaluated by pointAt, so it has to come after that
            // call.
            const Vector tangent = onCurve.deriv(1);
            EXPECT_TRUE(node.region.contains({point.x, point.y, point.z}, 1e-10));
            EXPECT_TRUE(!node.hasCone || node.cone.contains(NmVector{tangent.x, tangent.y, tangent.z}.begin(), 1e-10));
        }
        // Turning right and left by turns leads to an inner stretch, 2 pi / 2048 long at the last
        // depth.
        if (depth % 2 == 0)
            tree.addRight(node.rightHalf());
        else
            tree.addLeft(node.leftHalf());
    }
}

TEST(SampleData, ACurveThatIsNotANumberEndsTheRefinement) {
    // Comparisons with NaN are false, so no sample can show that the refinement is fine enough.
    // The limit on the count makes sure that it stops anyway.
    const auto curve = ellipse({NAN, 0, 0}, 3, 1);
    XoGeImpPointOnCurve3d onCurve(curve.get());
    const auto data = sampleDataOf(onCurve, 3);
    prepareNode(onCurve, 3, data->samples(), data->tree());
    EXPECT_FALSE(data->tree().root()->hasRegion);
    EXPECT_LT(data->samples().count(), 3000);
}

TEST(SampleData, LinkedToItsCurveItFollowsTransformsAndDiesOfOtherChanges) {
    XoGeImpEllipArc3d curve({}, Vector::xAxis, Vector::yAxis, 2, 1, 0, 1);
    XoGeImpPointOnCurve3d onCurve(&curve);
    const XoGeCurveSampleData* linked = nullptr;
    {
        const auto data = sampleDataOf(onCurve, 2);
        prepareNode(onCurve, 2, data->samples(), data->tree());
        // The link keeps the data when the holder of this block lets go of it.
        curve.link(linked = data.get(), XoGeAssoc::sampleData);
    }
    curve.translateBy({1, 2, 3});
    curve.transformBy(skewTurn());
    {
        // The data was made for two dimensions. Now the curve has been turned out of its plane,
        // and the same object must serve three, with the position in values 0 to 2 and the
        // derivative in 3 to 5.
        const auto data = sampleDataOf(onCurve, 3);
        ASSERT_EQ(data.get(), linked);
        const double* end = data->samples().valuesAt(data->samples().tail());
        EXPECT_TRUE(near(Point(end[0], end[1], end[2]), onCurve.pointAt(1)));
        EXPECT_TRUE(near(Vector(end[3], end[4], end[5]), onCurve.deriv(1)));
        EXPECT_TRUE(data->tree().root()->region.contains(end, 1e-10));
    }
    curve.reverseDirection();
    EXPECT_EQ(curve.findLink(XoGeAssoc::sampleData), nullptr);
}

TEST(PointFit, FitsLinesAndPlanesAndTellsWhetherTheyHoldAllPoints) {
    const struct {
        std::vector<Point> points;
        bool linear, planar;
    } cases[] = {
        {{{1, 2, 3}}, true, true},
        {{{0, 0, 0}, {1, 1, 1}, {5, 5, 5}}, true, true},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, true},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1e-7}}, false, false},
        {{{0, 0, 0}, {NAN, 0, 0}}, false, false},
    };
    for (const auto& [corners, linear, planar] : cases) {
        XoGePoint3dArray points;
        // The rotation takes the points off the coordinate axes and planes, so a fit cannot
        // succeed just because a coordinate is constant.
        for (const Point& corner : corners)
            points.append(skewTurn() * corner);
        XoGeImpLinearEnt3d carrier;
        XoGeImpPlanarEnt plane;
        EXPECT_EQ(isLinearPointSet(points, carrier, 1e-9), linear);
        EXPECT_EQ(isPlanarPointSet(points, plane, 1e-9), planar);
        EXPECT_EQ(carrier.isOn(points.last(), tol), linear);
        EXPECT_EQ(plane.isOn(points.last(), tol), planar);
    }

    double scatter[9];
    computeCovariance(XoGePoint3dArray(std::vector<Point>{{0, 0, 5}, {2, 4, 5}}), scatter);
    // The mean is (1, 2, 5) and the deviations are (1, 2, 0) and its opposite. Their products are
    // added up without dividing by the number of points: 1 + 1 = 2, 2 + 2 = 4 and 4 + 4 = 8.
    EXPECT_THAT(scatter, ElementsAre(2, 4, 0, 4, 8, 0, 0, 0, 0));
}

} // namespace
