#include <vistrane/geometry/sample_list.h>

#include <utility>

namespace {

constexpr int recordsPerAllocation = 256;

} // namespace

XoGeSampleList::XoGeSampleList(int width) {
    reset(width);
}

void XoGeSampleList::reset(int width) {
    m_width = width;
    clear();
    reserve(recordsPerAllocation);
}

void XoGeSampleList::reserve(int records) {
    m_next.reserve(records);
    m_data.reserve(static_cast<std::size_t>(records) * m_width);
}

void XoGeSampleList::clear() {
    m_next.clear();
    m_data.clear();
    m_tail = m_cursor = none;
}

void XoGeSampleList::insertAfterCursor(const NmVector& record) {
    if (m_cursor == none)
        reset(m_width > 0 ? m_width : record.length());
    if (count() == capacity())
        reserve(2 * capacity());

    const int index = count();
    m_data.insert(m_data.end(), record.begin(), record.begin() + m_width);
    m_next.push_back(none);
    if (m_cursor != none)
        m_next[index] = std::exchange(m_next[m_cursor], index);
    if (m_cursor == m_tail)
        m_tail = index;
    m_cursor = index;
}

void XoGeSampleList::append(const NmVector& record) {
    m_cursor = m_tail;
    insertAfterCursor(record);
}

void XoGeSampleList::getAt(int index, NmVector& record) const {
    record.assign(m_width, valuesAt(index));
}

int XoGeSampleList::countBetween(int first, int last) const {
    int records = 0;
    forEachBetween(first, last, [&records](int) { ++records; });
    return records;
}

int XoGeSampleList::middleOf(int first, int last) const {
    int index = first;
    for (int steps = (countBetween(first, last) - 1) / 2; steps > 0; --steps)
        index = m_next[index];
    return index;
}

void XoGeSampleList::transformRecords(const NmMatrix& matrix) {
    NmStorage<double> transformed;
    transformed.reserve(m_next.capacity() * matrix.rows());
    for (int index = 0; index < count(); ++index) {
        const NmVector record = matrix * NmVector(m_width, valuesAt(index));
        transformed.insert(transformed.end(), record.begin(), record.end());
    }
    m_data = std::move(transformed);
    m_width = matrix.rows();
}

void XoGeSampleList::translateRecords(const NmVector& offset) {
    for (std::size_t i = 0; i < m_data.size(); ++i)
        m_data[i] += offset[static_cast<int>(i % m_width)];
}
