/*
 * Checks that the geometry library takes its memory through XoGeMemoryHooks::table and gives it
 * back there. The fixture puts counting functions around malloc and free into the table for each
 * test and restores the former ones afterwards. Tests then read the two counters, make allocation
 * fail or note which owner is named. The last one sends CurveWorld through random steps and orders
 * of destruction, and expects the number of blocks still out to return to what it was.
 */
#include <tests/geometry/kernel_fixtures.h>
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/curve_curve_intersection.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace kernel_test {
namespace {

class AllocationHooks : public testing::Test {
protected:
    AllocationHooks() {
        // The counters are static and outlive a test, so each test starts them again.
        taken = released = 0;
        XoGeMemoryHooks::table.allocate = [](std::size_t size) {
            ++taken;
            return std::malloc(size);
        };
        XoGeMemoryHooks::table.release = [](void* memory, std::size_t) {
            ++released;
            std::free(memory);
        };
        XoGeMemoryHooks::table.allocateArray = [](std::size_t size) {
            ++taken;
            return std::malloc(size);
        };
        XoGeMemoryHooks::table.releaseArray = [](void* memory) {
            ++released;
            std::free(memory);
        };
    }
    // Puts the whole table back, which also undoes hooks that a test body replaced itself.
    ~AllocationHooks() override { XoGeMemoryHooks::table = m_defaults; }

    // Only single allocations fail from here on; the other hooks keep working, so what exists can
    // still be released.
    static void exhaustMemory() {
        XoGeMemoryHooks::table.allocate = [](std::size_t) -> void* { return nullptr; };
    }

    // Static because the hooks are lambdas without captures and have no fixture object to reach.
    static inline int taken = 0;
    static inline int released = 0;

private:
    // Member initializers run before the constructor's body, so this copy is taken while the
    // former hooks are still in place.
    const XoGeMemoryHooks m_defaults = XoGeMemoryHooks::table;
};

TEST_F(AllocationHooks, SeeTheLibrarysAllocationsButNotTheHosts) {
    void* volatile ofHost = ::operator new(40);
    ::operator delete(ofHost);
    // Neither counter ever goes down, so a sum of 0 means that both are 0.
    EXPECT_EQ(taken + released, 0);

    { const XoGePlane plane; }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(released, 1);

    XoGeIntersectionResults results;
    results.addIntersection({}, 0, 0, 0, 0, 0);
    // One for the plane above and one for the storage of this intersection.
    EXPECT_EQ(taken, 2) << "the standard containers inside the library pass the hooks too";
}

TEST_F(AllocationHooks, NameTheHandleAsOwnerOfItsImplementation) {
    // Static so that the lambda below can write to it without a capture.
    static const void* lastOwner;
    XoGeMemoryHooks::table.kernelAllocate = [](std::size_t size, std::uint32_t, const void* owner) {
        lastOwner = owner;
        return std::malloc(size);
    };
    const XoGePlane plane;
    EXPECT_EQ(lastOwner, &plane);
}

TEST_F(AllocationHooks, ServeTheKernelObjectsThatAHostMakes) {
    const auto position = XoGeMake<XoGeImpPosition3d>(this, Point::origin);
    EXPECT_EQ(taken, 1);

    struct Refusing : XoGeEvaluatorDataCurve {
        Refusing() { throw std::runtime_error("refused"); }
    };
    EXPECT_THROW(XoGePointEvalCache().makeScratch<Refusing>(this), std::runtime_error);
    // Two taken: the position and the storage for Refusing. One released: that storage, given back
    // when the constructor threw. The position is still held here.
    EXPECT_EQ(std::pair(taken, released), std::pair(2, 1));
}

TEST_F(AllocationHooks, ExhaustionThrowsAndLeavesArraysAndHandlesAsTheyWere) {
    // The two appended values fill the room asked for, so that a third one has to allocate.
    XoGeIntArray values(2);
    values.append(1);
    values.append(2);
    XoGePlane plane(0, 0, 1, -2);
    // Made before memory runs out, since a plane allocates when it is constructed.
    const XoGePlane other;

    exhaustMemory();
    EXPECT_THROW(values.append(3), std::bad_alloc);
    EXPECT_THROW(plane = other, std::bad_alloc);
    EXPECT_THAT(values, testing::ElementsAre(1, 2));
    // The plane is still z = 2, from which the origin lies 2 below; the failed assignment took
    // nothing over.
    EXPECT_EQ(plane.signedDistanceTo({}), -2);
}

TEST_F(AllocationHooks, PointQueriesOfAPlaneAllocateNothing) {
    const XoGePlane plane(1, 2, 3, 4);
    const XoGeLine3d line;
    // Making the plane and the line allocates, so counting starts after them.
    const int before = taken;
    double a, b, c, d;
    Point hit;
    plane.getCoefficients(a, b, c, d);
    // With d = 4 the origin lies on the positive side, where both distances agree.
    EXPECT_EQ(plane.distanceTo({}), plane.signedDistanceTo({}));
    EXPECT_TRUE(plane.intersectWith(line, hit));
    EXPECT_TRUE(plane.isOn(hit));
    EXPECT_EQ(taken, before);
}

/// Curves and what gathers around them: points bound to them, cached blocks, intersections, offsets and the
/// composites that close them. Each can go first, and a curve may be released to the links that hold it.
class CurveWorld {
public:
    // Owns all that it makes through raw pointers. The seed fixes every later choice, so a round
    // that fails can be repeated from its number alone.
    explicit CurveWorld(unsigned seed) : m_random(seed) {
        for (int index = 0; index < 4; ++index) {
            const Point center = m_random.point();
            // Indexes 0 and 2 become segments, 1 a full ellipse and 3 an elliptic arc that stops
            // at 5 radians, so that open and closed curves both occur.
            if (index % 2)
                m_curves.push_back(XoGeMake<XoGeImpEllipArc3d>(this, center, Vector::xAxis, Vector::yAxis, 2.0, 1.0,
                                                               0.0, index == 1 ? 2 * pi : 5.0)
                                       .release());
            else
                m_curves.push_back(XoGeMake<XoGeImpLinearEnt3d>(this, center, m_random.point(), true, true).release());
        }
    }
    // A copy would delete the same objects a second time.
    CurveWorld(const CurveWorld&) = delete;
    CurveWorld& operator=(const CurveWorld&) = delete;
    ~CurveWorld() {
        // Curves go first, but one that a point, intersection or offset still holds stays alive
        // until that holder goes. Empty slots are curves that takeStep() has let go of already.
        for (const XoGeImpCurve3d* curve : m_curves)
            if (curve)
                XoGeImpObject::deleteIfUnreferenced(curve);
        std::vector<XoGeImpObject*> rest;
        rest.insert(rest.end(), m_points.begin(), m_points.end());
        rest.insert(rest.end(), m_intersections.begin(), m_intersections.end());
        rest.insert(rest.end(), m_offsets.begin(), m_offsets.end());
        // The random order varies which holder is the last one and so has to free the curve.
        std::ranges::shuffle(rest, m_random.engine());
        for (const XoGeImpObject* object : rest)
            delete object;
    }

    /// False once every curve has been let go of.
    bool takeStep() {
        XoGeImpCurve3d* curve = anyCurve();
        if (!curve)
            return false;
        switch (m_random.integer(0, 8)) {
        case 0:
            m_points.push_back(XoGeMake<XoGeImpPointOnCurve3d>(this, curve, m_random.real(0, 1)).release());
            m_points.back()->deriv(2);
            break;
        case 1: {
            XoGeImpBoundBlock3d block;
            curve->boundingBlock(block, m_random.integer(2, 3), nullptr, m_random.integer(0, 1));
            break;
        }
        case 2:
            m_intersections.push_back(XoGeMake<XoGeImpCurveCurveInt3d>(this).release());
            // The second draw may return the same curve, so a curve is also intersected with
            // itself. It is never null, because at least `curve` is living.
            m_intersections.back()->set(curve, anyCurve(), Vector::zAxis, tol);
            m_intersections.back()->numIntersections();
            break;
        case 3:
            curve->transformBy(m_random.motion());
            break;
        case 4:
            curve->setInterval({0.1, 0.9}, true);
            break;
        case 5:
            addOffsetOf(*curve);
            break;
        // Reached by one step in 36 on average, 1 in 9 for the case and 1 in 4 for the draw. The
        // slot is emptied rather than erased, and anyCurve() passes over it.
        case 6:
            // Offsets need their base, so a curve is only let go of; its holders keep it. Rarely, so that the world
            // lasts.
            if (m_random.integer(0, 3) == 0)
                XoGeImpObject::deleteIfUnreferenced(std::exchange(*std::ranges::find(m_curves, curve), nullptr));
            break;
        case 7:
            // Through the base: for a final class the compiler may call the destructor and then the test's own
            // operator delete, which the hooks never see, instead of the library's deleting destructor.
            if (!m_points.empty())
                delete static_cast<XoGeImpEntity3d*>(
                    std::exchange(m_points[m_random.integer(0, int(m_points.size()) - 1)], nullptr));
            // The deleted point left a null in its place, which the loop over the points in the
            // default case would dereference.
            std::erase(m_points, nullptr);
            break;
        // Reads every dependant again, after whatever earlier steps did to the curves beneath it.
        default:
            for (const XoGeImpPointOnCurve3d* point : m_points)
                point->point3d();
            for (const XoGeImpCurveCurveInt3d* intersection : m_intersections)
                intersection->numIntersections();
        }
        return true;
    }

private:
    // Draws among the slots that are not null. Null comes back once none is left, which ends the
    // walk in takeStep().
    XoGeImpCurve3d* anyCurve() {
        std::vector<XoGeImpCurve3d*> living;
        std::ranges::copy_if(m_curves, std::back_inserter(living), [](const auto* curve) { return curve; });
        return living.empty() ? nullptr : living[m_random.integer(0, int(living.size()) - 1)];
    }

    /// An offset of a closed curve is a composite with a closing arc; an offset of an offset can be offset again.
    void addOffsetOf(const XoGeImpCurve3d& curve) {
        XoGeDoubleArray starts, ends;
        XoGeImpEntity3d* offset = curve.offsetCurve(m_random.real(-3, 3), Vector::zAxis, &starts, &ends, 0, tol);
        // A null offset fails the cast as well and would land in m_offsets, where deleting it does
        // nothing. An offset that joins the curves can itself be changed, offset or let go of by
        // later steps.
        auto* offsetCurve = dynamic_cast<XoGeImpCurve3d*>(offset);
        if (offsetCurve && m_random.integer(0, 1))
            m_curves.push_back(offsetCurve);
        else
            m_offsets.push_back(offset);
    }

    Random m_random;
    std::vector<XoGeImpCurve3d*> m_curves;
    std::vector<XoGeImpPointOnCurve3d*> m_points;
    std::vector<XoGeImpCurveCurveInt3d*> m_intersections;
    std::vector<XoGeImpEntity3d*> m_offsets;
};

TEST_F(AllocationHooks, GetBackAllThatCurvesAndTheirDependantsTookWhoeverGoesFirst) {
    for (unsigned seed = 0; seed <= 60; ++seed) {
        const int outstanding = taken - released;
        {
            CurveWorld world(seed);
            int steps = 0;
            while (steps < 200 && world.takeStep())
                ++steps;
            // Keeps a round from passing just because its curves were gone after a few steps.
            EXPECT_GT(steps, 20);
        }
        // The first round also makes what lives as long as the process.
        if (seed > 0) {
            // Compared only after the world is destroyed. The difference counts, not the totals,
            // since both counters grow from round to round.
            ASSERT_EQ(taken - released, outstanding) << "seed " << seed;
        }
    }
}

} // namespace
} // namespace kernel_test
