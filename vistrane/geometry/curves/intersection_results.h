#pragma once

#include <vistrane/geometry/point.h>
#include <vistrane/geometry/range.h>

#include <array>
#include <vector>

/// How a curve meets the other one at an intersection. Left and right are as seen against the projection direction,
/// travelling along the other curve.
namespace XoGeCrossing {
enum Kind : int {
    /// The curves do not lie in one plane.
    Unclassified = 0x1,
    Undecided = 0x2,
    LeftToRight = 0x4,
    RightToLeft = 0x8,
    TouchesLeft = 0x10,
    TouchesRight = 0x20,
    /// An overlap begins or ends at the point.
    LeftToOverlap = 0x100,
    OverlapToLeft = 0x200,
    RightToOverlap = 0x400,
    OverlapToRight = 0x800,
    /// Curves on one carrier meet end to end.
    Coincident = 0x4000,
};
} // namespace XoGeCrossing

/// The points and overlaps that two curves share. Indices are not checked.
///
/// While the store is marked as swapped, every pair is written and read in reverse order. A producer thus always puts
/// its own curve first, and whoever asked about (A, B) reads (A, B) even when B did the work.
class XoGeIntersectionResults {
public:
    /// The kinds are values of `XoGeCrossing::Kind`. `third` is the producer's to fill, as a rule with its tolerance.
    void addIntersection(const XoGePoint3d& point, double param1, double param2, int kind1, int kind2, double third);
    /// `start` and `end` are in the order of the first curve.
    void addOverlap(const XoGeRange& range1, const XoGeRange& range2, const XoGePoint3d& start, const XoGePoint3d& end,
                    bool sameDirection);
    void removeIntersection(int index);
    /// Keeps the swapped mark.
    void clear();
    /// Moves the points and the overlaps' ends.
    void transformBy(const XoGeMatrix3d& matrix);

    int numIntersections() const { return static_cast<int>(m_intersections.size()); }
    int numOverlaps() const { return static_cast<int>(m_overlaps.size()); }
    bool isEmpty() const { return m_intersections.empty() && m_overlaps.empty(); }

    XoGePoint3d pointAt(int index) const { return m_intersections[index].point; }
    void getParams(int index, double& param1, double& param2) const;
    void getKinds(int index, int& kind1, int& kind2) const;
    double thirdValueAt(int index) const { return m_intersections[index].third; }
    void getOverlap(int index, XoGeRange& range1, XoGeRange& range2, XoGePoint3d& start, XoGePoint3d& end,
                    bool& sameDirection) const;

    bool isSwapped() const { return m_swapped; }
    void toggleSwapped() { m_swapped = !m_swapped; }

private:
    struct Intersection {
        XoGePoint3d point;
        std::array<double, 2> params;
        std::array<int, 2> kinds;
        double third;
    };

    struct Overlap {
        std::array<XoGeRange, 2> ranges;
        std::array<XoGePoint3d, 2> ends;
        bool sameDirection;
    };

    std::vector<Intersection> m_intersections;
    std::vector<Overlap> m_overlaps;
    bool m_swapped = false;
};

/// Toggles a store's swapped mark for as long as the other curve is at work.
class XoGeScopedSwap {
public:
    explicit XoGeScopedSwap(XoGeIntersectionResults& results) : m_results(results) { m_results.toggleSwapped(); }
    XoGeScopedSwap(const XoGeScopedSwap&) = delete;
    XoGeScopedSwap& operator=(const XoGeScopedSwap&) = delete;
    ~XoGeScopedSwap() { m_results.toggleSwapped(); }

private:
    XoGeIntersectionResults& m_results;
};
