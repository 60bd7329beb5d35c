/*
 * Builds, converts, inverts and multiplies 4 x 4 matrices that act on column vectors. Storage is
 * by rows, while the flat arrays run column by column, so the conversions swap the two indices.
 * Both setters replace the whole matrix and map the near plane to -1 and the far plane to 1.
 */
#include <vistrane/platform/math/projection.h>

#include <vistrane/platform/math/math.h>

#include <utility>

namespace Calvenor::Vistrane::Foundation {

VqProjection VqProjection::fromColumnMajor(const double* values) {
    VqProjection m;
    // Value 13 goes to row 1, column 3, which is the y translation.
    for (std::size_t i = 0; i < 16; ++i)
        m(i % 4, i / 4) = values[i];
    return m;
}

void VqProjection::toColumnMajor(double* out) const {
    for (std::size_t i = 0; i < 16; ++i)
        out[i] = m_rows[i % 4][i / 4];
}

void VqProjection::convertToFloatPtr(float* out) const {
    for (std::size_t i = 0; i < 16; ++i)
        out[i] = static_cast<float>(m_rows[i % 4][i / 4]);
}

void VqProjection::setPerspective(double halfAngle, double aspect, double nearPlane, double farPlane) {
    const double focal = 1 / std::tan(VqMath::toRadians(halfAngle));
    const double depth = farPlane - nearPlane;
    // A half angle of 45 degrees gives a focal of 1. With planes at 1 and 3, the third row ends in
    // -2 and -3: z = -1 gives -1 over w = 1, and z = -3 gives 3 over w = 3, thus 1.
    m_rows = {{{focal / aspect, 0, 0, 0},
               {0, focal, 0, 0},
               {0, 0, -(farPlane + nearPlane) / depth, -2 * farPlane * nearPlane / depth},
               {0, 0, -1, 0}}};
}

void VqProjection::setOrthographic(double left, double right, double bottom, double top, double nearPlane,
                                   double farPlane) {
    const double width = right - left, height = top - bottom, depth = farPlane - nearPlane;
    m_rows = {{{2 / width, 0, 0, -(right + left) / width},
               {0, 2 / height, 0, -(top + bottom) / height},
               {0, 0, -2 / depth, -(farPlane + nearPlane) / depth},
               {0, 0, 0, 1}}};
}

// Gauss-Jordan elimination with partial pivoting. Cofactors would lose too much to a far-away translation.
VqProjection VqProjection::getInverse() const {
    auto left = m_rows;
    // Has to start as the identity, which the row operations applied to both halves then turn into
    // the inverse.
    VqProjection inverse;
    auto& right = inverse.m_rows;
    for (std::size_t column = 0; column < 4; ++column) {
        std::size_t pivot = column;
        for (std::size_t row = column + 1; row < 4; ++row)
            if (std::abs(left[row][column]) > std::abs(left[pivot][column]))
                pivot = row;
        std::swap(left[column], left[pivot]);
        std::swap(right[column], right[pivot]);

        const double divisor = left[column][column];
        left[column] = left[column] / divisor;
        right[column] = right[column] / divisor;
        for (std::size_t row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            // Read before the row changes, because both halves need the same factor.
            const double factor = left[row][column];
            left[row] = left[row] - left[column] * factor;
            right[row] = right[row] - right[column] * factor;
        }
    }
    return inverse;
}

VqProjection VqProjection::operator*(const VqProjection& m) const {
    VqProjection product;
    for (std::size_t i = 0; i < 4; ++i) {
        const VqVector4d& row = m_rows[i];
        // Weights the rows of m by one row of this matrix, so the product applied to a column
        // vector applies m first.
        product.m_rows[i] = m.m_rows[0] * row.x + m.m_rows[1] * row.y + m.m_rows[2] * row.z + m.m_rows[3] * row.w;
    }
    return product;
}

} // namespace Calvenor::Vistrane::Foundation
