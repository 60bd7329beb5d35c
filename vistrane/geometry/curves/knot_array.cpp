/*
 * Counts, merges, searches and mirrors the values of a sorted array; the first three compare
 * neighbours or bisect, so they rely on ascending order.
 */
#include <vistrane/geometry/curves/knot_array.h>

#include <algorithm>
#include <cmath>

bool XoGeKnotArray::isEqualTo(const XoGeKnotArray& other) const {
    return std::ranges::equal(*this, other, [this](double a, double b) { return std::abs(a - b) <= m_tolerance; });
}

int XoGeKnotArray::repeatCountAt(int index, double tolerance) const {
    const auto repeats = [&](int i) { return i >= 0 && i < length() && std::abs(at(i) - at(index)) < tolerance; };
    int first = index;
    int last = index;
    while (repeats(first - 1))
        --first;
    while (repeats(last + 1))
        ++last;
    return last - first + 1;
}

void XoGeKnotArray::distinctValues(XoGeDoubleArray& values) const {
    XoGeDoubleArray distinct;
    for (int i = 0; i < length(); ++i)
        if (i == 0 || std::abs(at(i) - at(i - 1)) > m_tolerance)
            distinct.append(at(i));
    // Assigned last, so `values` may be this very array.
    values = distinct;
}

int XoGeKnotArray::locateSpan(int order, double param, XoGeIntervalHandle& span) const {
    // upper_bound passes equal knots: in 0 0 1 1 2, parameter 1 gives index 3, the last of the
    // repeats.
    const int lastReached = static_cast<int>(std::upper_bound(begin(), end(), param) - begin()) - 1;
    const int inRange = std::max(order - 1, std::min(lastReached, length() - order));
    const int index = std::clamp(inRange, 0, length() - 2);
    span.set(at(index), at(index + 1));
    return index;
}

void XoGeKnotArray::reverse() {
    if (isEmpty())
        return;
    const double sum = first() + last();
    std::ranges::reverse(*this);
    // With 0, 1, 4 the sum is 4 and the result 0, 3, 4, ascending again.
    for (double& knot : *this)
        knot = sum - knot;
}
