/*
 * Tracks which remembered values hold, with one bit for each in m_valid. Moving to a parameter
 * clears the bits, storing a value sets its bit, and a change of transform also throws away the
 * kind's record.
 */
#include <vistrane/geometry/eval_cache.h>

XoGeEvalCache& XoGeEvalCache::operator=(const XoGeEvalCache& other) {
    m_transform = other.m_transform;
    m_valid = other.m_valid;
    m_scratch.reset();
    return *this;
}

void XoGeEvalCache::invalidate() {
    m_valid = 0;
    // The record itself stays for use at the next parameter; only its bits are cleared.
    if (m_scratch)
        m_scratch->valid = 0;
}

void XoGeEvalCache::drop() {
    m_valid = 0;
    m_scratch.reset();
}

void XoGeEvalCache::reset() {
    m_transform.reset();
    drop();
}

void XoGeEvalCache::transformBy(const XoGeMatrix3d& matrix) {
    m_transform = m_transform ? matrix * *m_transform : matrix;
    drop();
}

void XoGeEvalCache::setBit(int bit) {
    const auto mask = static_cast<std::uint16_t>(1 << bit);
    m_valid |= mask;
    if (m_scratch)
        m_scratch->valid |= mask;
}

void XoGePointEvalCache::setParameter(double param) {
    m_param = param;
    invalidate();
}

void XoGePointEvalCache::setPosition(const XoGePoint3d& position) {
    m_position = position;
    setBit(0);
}

void XoGePointEvalCache::setDerivative(int order, const XoGeVector3d& derivative) {
    // Order 1 sits at index 0, while bit 0 belongs to the position: order 2 goes to index 1 and
    // sets bit 2, mask 4.
    m_derivatives[order - 1] = derivative;
    setBit(order);
}

void XoGeSurfaceEvalCache::setParameter(const XoGePoint2d& param) {
    m_param = param;
    invalidate();
}

void XoGeSurfaceEvalCache::set(Value value, const XoGeVector3d& vector) {
    m_values[value] = vector;
    setBit(value);
}
