/*
 * Solves linear systems of any shape by reducing them to square ones. Wide and tall matrices go
 * through the products of their rows or columns, and the square result is factorised and
 * substituted. `solveRobust` tries the same factorisation and turns to an eigenvector expansion
 * when a pivot is too small.
 */
#include <vistrane/geometry/numeric/matrix.h>

#include <cmath>
#include <utility>

namespace {

/// A A^T: the dot products of the rows.
NmMatrix rowProducts(const NmMatrix& a) {
    // A A^T is the sum of the outer products of the columns of A.
    NmMatrix products(a.rows());
    for (int column = 0; column < a.columns(); ++column)
        products.addOuterProduct(a.getColumn(column));
    return products;
}

/// A^T A: the dot products of the columns.
NmMatrix columnProducts(const NmMatrix& a) {
    NmMatrix products(a.columns());
    for (int row = 0; row < a.rows(); ++row)
        products.addOuterProduct(a.getRow(row));
    return products;
}

/// The shortest least-squares solution, without the directions whose eigenvalue in A^T A is at most `tol`.
NmVector pseudoInverseSolution(const NmMatrix& a, const NmVector& b, double tol) {
    NmMatrix eigenvectors = columnProducts(a);
    NmVector eigenvalues;
    eigenvectors.symmetricEigen(eigenvalues);

    const NmVector projected = b * a;
    NmVector x(a.columns());
    for (int k = 0; k < eigenvalues.length(); ++k) {
        if (eigenvalues[k] > tol) {
            const NmVector direction = eigenvectors.getColumn(k);
            // Expands the solution in eigenvectors. For A with diagonal (2, 0) and b = (6, 5), the
            // projection is (12, 0) and the eigenvalues are 4 and 0, which gives x = (3, 0);
            // dividing by the zero would ruin it.
            x += projected.dot(direction) / eigenvalues[k] * direction;
        }
    }
    return x;
}

} // namespace

bool NmMatrix::decomposeLU(NmIntVector& pivots, double tol) {
    if (m_rows != m_columns || m_rows == 0)
        return false;
    NmMatrix& a = *this;
    const auto reduced = [&a](int i, int j, int terms) {
        double value = a(i, j);
        for (int k = 0; k < terms; ++k)
            value -= a(i, k) * a(k, j);
        return value;
    };

    pivots = NmIntVector(m_rows, -1);
    for (int j = 0; j < m_columns; ++j) {
        // Runs downwards, since each entry of U needs those above it in the same column.
        for (int i = 0; i < j; ++i)
            a(i, j) = reduced(i, j, i) / a(i, i);
        int pivot = j;
        for (int i = j; i < m_rows; ++i) {
            a(i, j) = reduced(i, j, j);
            if (std::abs(a(i, j)) > std::abs(a(pivot, j)))
                pivot = i;
        }
        // The test for zero still catches a singular matrix when `tol` is 0.
        if (std::abs(a(pivot, j)) < tol || a(pivot, j) == 0.0)
            return false;
        pivots[j] = pivot;
        // Whole rows are exchanged, including the finished part of L. For rows (1, 2) and (3, 4)
        // the first exchange gives pivot 3, then U holds 4/3 and the last pivot is 2 - 4/3 = 2/3.
        for (int k = 0; k < m_columns; ++k)
            std::swap(a(pivot, k), a(j, k));
    }
    return true;
}

void NmMatrix::backSubstituteLU(const NmIntVector& pivots, NmVector& b) const {
    if (m_rows != m_columns)
        return;
    const NmMatrix& a = *this;
    for (int i = 0; i < m_rows; ++i) {
        // `pivots[i]` is never less than i, so the exchange leaves the elements already solved
        // alone.
        std::swap(b[i], b[pivots[i]]);
        for (int k = 0; k < i; ++k)
            b[i] -= a(i, k) * b[k];
        b[i] /= a(i, i);
    }
    // U has a unit diagonal, so nothing is divided and the last element is already final.
    for (int i = m_rows - 2; i >= 0; --i)
        for (int k = i + 1; k < m_rows; ++k)
            b[i] -= a(i, k) * b[k];
}

bool NmMatrix::solve(NmVector& b, double tol) {
    if (m_rows == 0 || m_columns == 0 || b.length() != m_rows)
        return false;
    if (m_columns > m_rows) {
        // Solves A A^T y = b; the shortest solution is then x = A^T y.
        if (!rowProducts(*this).solve(b, tol))
            return false;
        b = b * *this;
    } else if (m_rows > m_columns) {
        // The normal equations A^T A x = A^T b are solved in a separate vector, so that `b`
        // survives a failure.
        NmVector x = b * *this;
        if (!columnProducts(*this).solve(x, tol))
            return false;
        b = x;
    } else {
        NmIntVector pivots;
        if (!decomposeLU(pivots, tol))
            return false;
        backSubstituteLU(pivots, b);
    }
    return true;
}

void NmMatrix::solveRobust(NmVector& b, double tol) {
    if (m_columns > m_rows) {
        rowProducts(*this).solveRobust(b, tol);
        b = b * *this;
    } else if (m_rows > m_columns) {
        b = b * *this;
        // Works on a copy, because the factorisation overwrites the matrix that the fallback needs
        // intact.
        columnProducts(*this).solveRobust(b, tol);
    } else if (!NmMatrix(*this).solve(b, tol)) {
        b = pseudoInverseSolution(*this, b, tol);
    }
}
