/*
 * Implements the storage and basic products of the dense matrix. Elements lie row after row in one
 * array, which `setSize` fills and the element operators index. Sizes of the operands in the
 * products are not checked, so callers must match them.
 */
#include <vistrane/geometry/numeric/matrix.h>

NmMatrix::NmMatrix(int size) : NmMatrix(size, size) {}

NmMatrix::NmMatrix(int rows, int columns) {
    setSize(rows, columns);
}

void NmMatrix::setSize(int rows, int columns) {
    // The product is formed in `std::size_t`, as it could overflow an `int`.
    m_values.assign(static_cast<std::size_t>(rows) * columns, 0.0);
    m_rows = rows;
    m_columns = columns;
}

NmVector NmMatrix::getColumn(int column) const {
    NmVector values(m_rows);
    for (int row = 0; row < m_rows; ++row)
        values[row] = (*this)(row, column);
    return values;
}

NmVector NmMatrix::getRow(int row) const {
    // A row is contiguous, so it is taken straight from the array, whereas a column has to be
    // gathered.
    return NmVector(m_columns, m_values.data() + row * m_columns);
}

void NmMatrix::setColumn(int column, const NmVector& values) {
    if (column < 0 || column >= m_columns || values.length() != m_rows)
        return;
    for (int row = 0; row < m_rows; ++row)
        (*this)(row, column) = values[row];
}

NmVector NmMatrix::operator*(const NmVector& vector) const {
    NmVector product(m_rows);
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column)
            product[row] += (*this)(row, column) * vector[column];
    return product;
}

// For v = (1, 2) it adds the rows (1, 2) and (2, 4).
void NmMatrix::addOuterProduct(const NmVector& v) {
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column)
            (*this)(row, column) += v[row] * v[column];
}

// Gives the same result as multiplying by the transpose, without building it.
NmVector operator*(const NmVector& vector, const NmMatrix& matrix) {
    NmVector product(matrix.columns());
    for (int column = 0; column < matrix.columns(); ++column)
        for (int row = 0; row < matrix.rows(); ++row)
            product[column] += vector[row] * matrix(row, column);
    return product;
}
