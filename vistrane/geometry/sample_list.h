#pragma once

#include <vistrane/geometry/numeric/matrix.h>

/// Records of equally many doubles, chained in the order of a curve's parameter. A record keeps its index for good, so
/// a run can be refined while others refer into it. The chain starts at record 0.
class XoGeSampleList {
public:
    /// The index of no record.
    static constexpr int none = -1;

    /// Takes its width from the first record.
    XoGeSampleList() = default;
    explicit XoGeSampleList(int width);

    /// Empties the list for records of `width` doubles.
    void reset(int width);
    void clear();

    int width() const { return m_width; }
    int count() const { return static_cast<int>(m_next.size()); }
    int capacity() const { return static_cast<int>(m_next.capacity()); }
    int tail() const { return m_tail; }
    int cursor() const { return m_cursor; }
    /// The record that follows in the chain, or `none`.
    int next(int index) const { return m_next[index]; }

    /// The new record becomes the cursor. Without a cursor it starts the list anew.
    void insertAfterCursor(const NmVector& record);
    void append(const NmVector& record);

    void setCursor(int index) { m_cursor = index; }
    void advance() { m_cursor = m_next[m_cursor]; }
    bool isCursorNextOf(int index) const { return m_cursor == m_next[index]; }

    void getAt(int index, NmVector& record) const;
    void getAtCursor(NmVector& record) const { getAt(m_cursor, record); }
    /// The values of a record, valid until the list next changes.
    const double* valuesAt(int index) const { return m_data.data() + index * m_width; }

    /// Calls `visit(index)` for each record from `first` to `last` along the chain, both included.
    template <class Visitor>
    void forEachBetween(int first, int last, Visitor visit) const {
        for (int index = first; index != none; index = index == last ? none : m_next[index])
            visit(index);
    }
    /// Both ends count.
    int countBetween(int first, int last) const;
    /// The middle record of a run; the earlier of two.
    int middleOf(int first, int last) const;

    /// Multiplies every record by the matrix, whose row count becomes the width.
    void transformRecords(const NmMatrix& matrix);
    void translateRecords(const NmVector& offset);

private:
    void reserve(int records);

    int m_width = 0;
    NmStorage<int> m_next;
    NmStorage<double> m_data;
    int m_tail = none;
    int m_cursor = none;
};
