/*
 * Decides whether linear constraints over non-negative variables have a solution, by pivoting on a
 * tableau. Row i reads: row variable plus the sum of a(i, j) times column variable j equals b[i].
 * removeEqualities first deals with the rows whose variable is fixed at zero, then
 * decideFeasibility repairs negative right sides. The matrix, b and both label vectors are
 * rewritten in place by exchangePivot, so they must stay in step.
 */
#include <vistrane/geometry/numeric/matrix.h>

#include <cmath>
#include <optional>
#include <utility>

namespace {

/// Among the variables that must not be negative, the first with the smallest key, if that key is at most `limit`.
template <class Key>
std::optional<int> smallestBounded(const NmIntVector& labels, double limit, Key key) {
    std::optional<int> best;
    for (int i = 0; i < labels.length(); ++i) {
        const bool bounded = labels[i] == NmLabel::Slack || labels[i] == NmLabel::Variable;
        // Before a first hit the key is held against the limit, afterwards against the best so
        // far; the strict comparison keeps the earlier index on a tie.
        if (bounded && (best ? key(i) < key(*best) : key(i) <= limit))
            best = i;
    }
    return best;
}

} // namespace

void NmMatrix::exchangePivot(NmVector& b, NmIntVector& rowLabels, NmIntVector& columnLabels, int row, int column) {
    NmMatrix& a = *this;
    const double pivot = a(row, column);
    std::swap(rowLabels[row], columnLabels[column]);

    for (int i = 0; i < m_rows; ++i) {
        if (i == row)
            continue;
        // The other rows need the pivot row and their own pivot column entry unscaled, so both are
        // rescaled after this loop.
        for (int j = 0; j < m_columns; ++j)
            if (j != column)
                a(i, j) -= a(i, column) * a(row, j) / pivot;
        a(i, column) /= -pivot;
        b[i] += a(i, column) * b[row];
    }
    a(row, column) = 1.0;
    for (int j = 0; j < m_columns; ++j)
        a(row, j) /= pivot;
    b[row] /= pivot;
}

bool NmMatrix::removeEqualities(NmVector& b, NmIntVector& rowLabels, NmIntVector& columnLabels, double tol) {
    for (int row = 0; row < m_rows; ++row) {
        if (rowLabels[row] != NmLabel::Zero)
            continue;
        // Pivoting on the entry of largest magnitude limits rounding errors. The zero variable
        // moves to a column, where its label bars it from later pivots.
        const auto column = smallestBounded(columnLabels, -tol, [&](int j) { return -std::abs((*this)(row, j)); });
        if (column && (*this)(row, *column) != 0.0)
            exchangePivot(b, rowLabels, columnLabels, row, *column);
        else if (std::abs(b[row]) < tol || b[row] == 0.0)
            rowLabels[row] = NmLabel::Redundant;
        else
            return false;
    }
    return true;
}

NmFeasibility NmMatrix::decideFeasibility(NmVector& b, NmIntVector& rowLabels, NmIntVector& columnLabels, double tol) {
    if (!removeEqualities(b, rowLabels, columnLabels, tol) || m_values.empty())
        return NmFeasibility::Infeasible;

    // Nothing here proves that the pivots cannot cycle, so their number is capped.
    for (int budget = 2 * m_rows * m_columns; budget > 0; --budget) {
        const auto row = smallestBounded(rowLabels, -tol, [&](int i) { return b[i]; });
        if (!row || b[*row] == 0.0)
            return NmFeasibility::Feasible;
        // With b = -2 and no negative entry, non-negative terms would have to add up to -2, which
        // is impossible. A pivot of -4 turns b into 0.5.
        const auto column = smallestBounded(columnLabels, -tol, [&](int j) { return (*this)(*row, j); });
        if (!column || (*this)(*row, *column) == 0.0)
            return NmFeasibility::Infeasible;
        exchangePivot(b, rowLabels, columnLabels, *row, *column);
    }
    return NmFeasibility::Undecided;
}

bool NmMatrix::findFeasible(NmVector& b, NmIntVector& rowLabels, NmIntVector& columnLabels, double tol) {
    return decideFeasibility(b, rowLabels, columnLabels, tol) == NmFeasibility::Feasible;
}
