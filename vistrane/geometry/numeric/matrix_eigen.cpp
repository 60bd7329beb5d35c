#include <vistrane/geometry/numeric/iteration_limit.h>
#include <vistrane/geometry/numeric/matrix.h>

#include <algorithm>
#include <cmath>

namespace {

/// A row whose entries left of the diagonal sum to less than this needs no reflection.
constexpr double negligibleRow = 1e-12;

/// Zeroes row `i` left of its subdiagonal by a Householder reflection, which stays stored in row and column `i`.
/// Writes the subdiagonal to `e[i]`, uses the entries before it as scratch and returns the reflection's norm, 0 for
/// none.
double reflectRow(NmMatrix& a, int i, NmVector& e) {
    const int last = i - 1;
    double scale = 0.0;
    for (int k = 0; k < i; ++k)
        scale += std::abs(a(i, k));
    if (last == 0 || scale < negligibleRow) {
        e[i] = a(i, last);
        return 0.0;
    }

    double norm = 0.0;
    for (int k = 0; k < i; ++k) {
        a(i, k) /= scale;
        norm += a(i, k) * a(i, k);
    }
    const double subdiagonal = a(i, last) >= 0.0 ? -std::sqrt(norm) : std::sqrt(norm);
    e[i] = scale * subdiagonal;
    norm -= a(i, last) * subdiagonal;
    a(i, last) -= subdiagonal;

    double projection = 0.0;
    for (int j = 0; j < i; ++j) {
        a(j, i) = a(i, j) / norm;
        double sum = 0.0;
        for (int k = 0; k < i; ++k)
            sum += a(std::max(j, k), std::min(j, k)) * a(i, k);
        e[j] = sum / norm;
        projection += e[j] * a(i, j);
    }
    for (int j = 0; j < i; ++j) {
        e[j] -= projection / (norm + norm) * a(i, j);
        for (int k = 0; k <= j; ++k)
            a(j, k) -= a(i, j) * e[k] + e[j] * a(i, k);
    }
    return norm;
}

/// Applies the reflection stored in row and column `i` to the transformation accumulated above and left of it.
void accumulateReflection(NmMatrix& a, int i) {
    for (int j = 0; j < i; ++j) {
        double sum = 0.0;
        for (int k = 0; k < i; ++k)
            sum += a(i, k) * a(k, j);
        for (int k = 0; k < i; ++k)
            a(k, j) -= sum * a(k, i);
    }
}

/// The last row of the unreduced block that starts at row `first`.
int endOfBlock(const NmVector& d, const NmVector& e, int first) {
    int m = first;
    for (; m < d.length() - 1; ++m) {
        const double neighbours = std::abs(d[m]) + std::abs(d[m + 1]);
        if (std::abs(e[m]) + neighbours == neighbours)
            break;
    }
    return m;
}

void rotateColumns(NmMatrix& a, int column, double sine, double cosine) {
    for (int k = 0; k < a.rows(); ++k) {
        const double right = a(k, column + 1);
        a(k, column + 1) = sine * a(k, column) + cosine * right;
        a(k, column) = cosine * a(k, column) - sine * right;
    }
}

/// One QL step with Wilkinson's shift on the block from `first` to `last`.
void sweepBlock(NmMatrix& a, NmVector& d, NmVector& e, int first, int last) {
    double g = (d[first + 1] - d[first]) / (2.0 * e[first]);
    double r = std::hypot(g, 1.0);
    g = d[last] - d[first] + e[first] / (g >= 0.0 ? g + r : g - r);

    double sine = 1.0;
    double cosine = 1.0;
    double shift = 0.0;
    for (int i = last - 1; i >= first; --i) {
        const double f = sine * e[i];
        const double b = cosine * e[i];
        r = e[i + 1] = std::hypot(f, g);
        if (r == 0.0) {
            d[i + 1] -= shift;
            e[last] = 0.0;
            return;
        }
        sine = f / r;
        cosine = g / r;
        g = d[i + 1] - shift;
        r = (d[i] - g) * sine + 2.0 * cosine * b;
        shift = sine * r;
        d[i + 1] = g + shift;
        g = cosine * r - b;
        rotateColumns(a, i, sine, cosine);
    }
    d[first] -= shift;
    e[first] = g;
    e[last] = 0.0;
}

} // namespace

void NmMatrix::reduceToTridiagonal(NmVector& diagonal, NmVector& offDiagonal) {
    NmMatrix& a = *this;
    NmVector norms(m_rows);
    diagonal.resize(m_rows);
    offDiagonal.resize(m_rows);
    for (int i = m_rows - 1; i > 0; --i)
        norms[i] = reflectRow(a, i, offDiagonal);
    if (m_rows > 0)
        offDiagonal[0] = 0.0;

    for (int i = 0; i < m_rows; ++i) {
        if (norms[i] != 0.0)
            accumulateReflection(a, i);
        diagonal[i] = a(i, i);
        a(i, i) = 1.0;
        for (int j = 0; j < i; ++j)
            a(i, j) = a(j, i) = 0.0;
    }
}

bool NmMatrix::tridiagonalEigen(NmVector& diagonal, NmVector& offDiagonal) {
    for (int i = 0; i < m_rows; ++i)
        offDiagonal[i] = i + 1 < m_rows ? offDiagonal[i + 1] : 0.0;

    for (int first = 0; first < m_rows; ++first) {
        for (int sweeps = 0;; ++sweeps) {
            const int last = endOfBlock(diagonal, offDiagonal, first);
            if (last == first)
                break;
            if (sweeps == nmIterationLimit)
                return false;
            sweepBlock(*this, diagonal, offDiagonal, first, last);
        }
    }
    return true;
}

bool NmMatrix::symmetricEigen(NmVector& values) {
    NmVector offDiagonal;
    reduceToTridiagonal(values, offDiagonal);
    return tridiagonalEigen(values, offDiagonal);
}
