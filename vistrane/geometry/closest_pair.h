#pragma once

#include <vistrane/geometry/point.h>

/// Keeps the closest of the pairs of points that it is offered; the earliest among equals.
class XoGeClosestPair {
public:
    /// True when the pair is the best so far.
    bool offer(const XoGePoint3d& a, const XoGePoint3d& b) {
        const double squaredDistance = (a - b).squaredLength();
        if (m_found && !(squaredDistance < m_squaredDistance))
            return false;
        m_found = true;
        m_squaredDistance = squaredDistance;
        m_first = a;
        m_second = b;
        return true;
    }

    bool found() const { return m_found; }
    /// Both are the origin until a pair has been offered.
    const XoGePoint3d& first() const { return m_first; }
    const XoGePoint3d& second() const { return m_second; }

private:
    bool m_found = false;
    double m_squaredDistance = 0.0;
    XoGePoint3d m_first;
    XoGePoint3d m_second;
};
