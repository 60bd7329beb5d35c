/*
 * Stores the meetings of two curves and puts each pair of values in the order the reader expects.
 * The swapped mark is applied once on writing and again on reading, so a producer that works under
 * a toggled mark writes its own curve first, and the asker reads the pair the other way round once
 * the mark is back. Parameters, kinds and ranges follow the mark alone, while an overlap's ends
 * also depend on its direction.
 */
#include <vistrane/geometry/curves/intersection_results.h>

namespace {

template <typename Value>
std::array<Value, 2> ordered(const Value& first, const Value& second, bool exchange) {
    return {exchange ? second : first, exchange ? first : second};
}

template <typename Value>
void readOrdered(const std::array<Value, 2>& pair, bool exchange, Value& first, Value& second) {
    first = pair[exchange ? 1 : 0];
    second = pair[exchange ? 0 : 1];
}

} // namespace

void XoGeIntersectionResults::addIntersection(const XoGePoint3d& point, double param1, double param2, int kind1,
                                              int kind2, double third) {
    m_intersections.push_back({point, ordered(param1, param2, m_swapped), ordered(kind1, kind2, m_swapped), third});
}

void XoGeIntersectionResults::addOverlap(const XoGeRange& range1, const XoGeRange& range2, const XoGePoint3d& start,
                                         const XoGePoint3d& end, bool sameDirection) {
    // The ends follow the first curve, so they are exchanged only if the curves run in opposite
    // ways. A swapped producer that adds 7 to 3 has 3 to 7 stored.
    m_overlaps.push_back(
        {ordered(range1, range2, m_swapped), ordered(start, end, m_swapped && !sameDirection), sameDirection});
}

void XoGeIntersectionResults::removeIntersection(int index) {
    // Later entries move down by one index.
    m_intersections.erase(m_intersections.begin() + index);
}

void XoGeIntersectionResults::clear() {
    m_intersections.clear();
    m_overlaps.clear();
}

void XoGeIntersectionResults::transformBy(const XoGeMatrix3d& matrix) {
    for (Intersection& intersection : m_intersections)
        intersection.point.transformBy(matrix);
    for (Overlap& overlap : m_overlaps)
        for (XoGePoint3d& end : overlap.ends)
            end.transformBy(matrix);
}

void XoGeIntersectionResults::getParams(int index, double& param1, double& param2) const {
    readOrdered(m_intersections[index].params, m_swapped, param1, param2);
}

void XoGeIntersectionResults::getKinds(int index, int& kind1, int& kind2) const {
    readOrdered(m_intersections[index].kinds, m_swapped, kind1, kind2);
}

void XoGeIntersectionResults::getOverlap(int index, XoGeRange& range1, XoGeRange& range2, XoGePoint3d& start,
                                         XoGePoint3d& end, bool& sameDirection) const {
    const Overlap& overlap = m_overlaps[index];
    // Must be read before the ends, whose order depends on it.
    sameDirection = overlap.sameDirection;
    readOrdered(overlap.ranges, m_swapped, range1, range2);
    readOrdered(overlap.ends, m_swapped && !sameDirection, start, end);
}
