#include <tests/geometry/kernel_fixtures.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/plane.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

namespace kernel_test {
namespace {

class AllocationHooks : public testing::Test {
protected:
    AllocationHooks() {
        taken = released = 0;
        XoGeMemoryHooks::table.allocate = [](std::size_t size) {
            ++taken;
            return std::malloc(size);
        };
        XoGeMemoryHooks::table.release = [](void* memory, std::size_t) {
            ++released;
            std::free(memory);
        };
    }
    ~AllocationHooks() override { XoGeMemoryHooks::table = m_defaults; }

    static void exhaustMemory() {
        XoGeMemoryHooks::table.allocate = [](std::size_t) -> void* { return nullptr; };
    }

    static inline int taken = 0;
    static inline int released = 0;

private:
    const XoGeMemoryHooks m_defaults = XoGeMemoryHooks::table;
};

TEST_F(AllocationHooks, SeeTheLibrarysAllocationsButNotTheHosts) {
    void* volatile ofHost = ::operator new(40);
    ::operator delete(ofHost);
    EXPECT_EQ(taken + released, 0);

    { const XoGePlane plane; }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(released, 1);

    XoGeIntersectionResults results;
    results.addIntersection({}, 0, 0, 0, 0, 0);
    EXPECT_EQ(taken, 2) << "the standard containers inside the library pass the hooks too";
}

TEST_F(AllocationHooks, NameTheHandleAsOwnerOfItsImplementation) {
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
    EXPECT_EQ(std::pair(taken, released), std::pair(2, 1));
}

TEST_F(AllocationHooks, ExhaustionThrowsAndLeavesArraysAndHandlesAsTheyWere) {
    XoGeIntArray values(2);
    values.append(1);
    values.append(2);
    XoGePlane plane(0, 0, 1, -2);
    const XoGePlane other;

    exhaustMemory();
    EXPECT_THROW(values.append(3), std::bad_alloc);
    EXPECT_THROW(plane = other, std::bad_alloc);
    EXPECT_THAT(values, testing::ElementsAre(1, 2));
    EXPECT_EQ(plane.signedDistanceTo({}), -2);
}

TEST_F(AllocationHooks, PointQueriesOfAPlaneAllocateNothing) {
    const XoGePlane plane(1, 2, 3, 4);
    const XoGeLine3d line;
    const int before = taken;
    double a, b, c, d;
    Point hit;
    plane.getCoefficients(a, b, c, d);
    EXPECT_EQ(plane.distanceTo({}), plane.signedDistanceTo({}));
    EXPECT_TRUE(plane.intersectWith(line, hit));
    EXPECT_TRUE(plane.isOn(hit));
    EXPECT_EQ(taken, before);
}

} // namespace
} // namespace kernel_test
