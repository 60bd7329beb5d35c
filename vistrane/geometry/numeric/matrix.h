#pragma once

#include <vistrane/geometry/numeric/vector.h>

/// What kind of variable a row or a column of a tableau stands for.
struct NmLabel {
    enum : int {
        Zero = 0,      ///< The slack of an equation: must be zero.
        Slack = 1,     ///< The slack of an upper bound: must not be negative.
        Redundant = 2, ///< An equation that the others imply; ignored.
        Variable = 3,  ///< A variable of the problem: must not be negative.
    };
};

enum class NmFeasibility { Feasible, Infeasible, Undecided };

/// A small dense matrix of doubles, stored by rows. Indices are not checked.
///
/// The solvers work in place: the matrix is scratch afterwards and the right-hand side receives the solution. Their
/// tolerances are absolute.
class NmMatrix {
public:
    NmMatrix() = default;
    /// `size` by `size` zeros.
    explicit NmMatrix(int size);
    NmMatrix(int rows, int columns);

    /// Every element is zero afterwards.
    void setSize(int rows, int columns);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    double& operator()(int row, int column) { return m_values[row * m_columns + column]; }
    double operator()(int row, int column) const { return m_values[row * m_columns + column]; }

    NmVector getColumn(int column) const;
    NmVector getRow(int row) const;
    /// Does nothing unless the column exists and `values` has one element for each row.
    void setColumn(int column, const NmVector& values);
    NmVector operator*(const NmVector& vector) const;
    /// Adds v v^T to a square matrix: one step of a scatter matrix.
    void addOuterProduct(const NmVector& v);

    /// Crout's decomposition with partial pivoting: L on and below the diagonal, U (with a unit diagonal) above it.
    /// `pivots[j]` is the row exchanged with row j. False for a pivot below `tol` or a matrix that is not square.
    bool decomposeLU(NmIntVector& pivots, double tol);
    void backSubstituteLU(const NmIntVector& pivots, NmVector& b) const;
    /// Replaces `b` by the solution of A x = b: the shortest one when there are more columns than rows, the
    /// least-squares one when there are fewer. False for a singular system, and `b` is then unchanged.
    bool solve(NmVector& b, double tol);
    /// As `solve`, but a singular system gets its shortest least-squares solution.
    void solveRobust(NmVector& b, double tol);

    /// Replaces a symmetric matrix, of which the lower triangle is read, by its unit eigenvectors: column k belongs to
    /// `values[k]`. The values are not sorted. False when the iteration does not converge.
    bool symmetricEigen(NmVector& values);
    /// Householder reduction; the matrix becomes the accumulated transformation. `offDiagonal[0]` is zero.
    void reduceToTridiagonal(NmVector& diagonal, NmVector& offDiagonal);
    /// QL iteration with implicit shifts on the output of `reduceToTridiagonal`; `diagonal` receives the eigenvalues.
    bool tridiagonalEigen(NmVector& diagonal, NmVector& offDiagonal);

    // As a tableau, row i stands for the variable b[i] - sum of (i, j) x[j], with every column variable x[j] at zero.
    // The labels are `NmLabel` values.

    /// Swaps the roles of the variable of `row` and that of `column`.
    void exchangePivot(NmVector& b, NmIntVector& rowLabels, NmIntVector& columnLabels, int row, int column);
    /// Pivots every equation into a column. False when the equations contradict each other.
    bool removeEqualities(NmVector& b, NmIntVector& rowLabels, NmIntVector& columnLabels, double tol);
    /// Whether all variables can meet their labels at once; undecided when the budget of exchanges runs out.
    NmFeasibility decideFeasibility(NmVector& b, NmIntVector& rowLabels, NmIntVector& columnLabels, double tol);
    /// True when `decideFeasibility` finds a point. False is no proof that none exists.
    bool findFeasible(NmVector& b, NmIntVector& rowLabels, NmIntVector& columnLabels, double tol);

private:
    int m_rows = 0;
    int m_columns = 0;
    NmStorage<double> m_values;
};

/// The transposed matrix times the vector.
NmVector operator*(const NmVector& vector, const NmMatrix& matrix);
