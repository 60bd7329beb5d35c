/*
 * Builds, multiplies and inverts 4 x 4 transforms and applies them to points and vectors. The
 * setters start from an identity matrix and fill in columns; rotation and scaling first write a
 * linear part through a quaternion or a scale, then wrap it in two translations. Products are
 * computed in full before anything is assigned, so a matrix may be its own operand. Inversion
 * takes a short route for nearly affine matrices and general elimination for the others.
 */
#include <vistrane/geometry/matrix.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int order = 4;
/// Elements up to this size count as zero in an inversion.
constexpr double negligible = 1e-10;

void setColumn(XoGeMatrix3d& matrix, int column, const XoGeVector3d& value) {
    for (int row = 0; row < 3; ++row)
        matrix(row, column) = value[row];
}

/// The linear map `linear`, made to leave `center` where it is.
XoGeMatrix3d about(const XoGePoint3d& center, const XoGeMatrix3d& linear) {
    // The rightmost factor acts first: the center moves to the origin, the map is applied, and the
    // center moves back. Scaling by 2 about (1, 0, 0) takes x = 3 to 2, then 4, then 5.
    return XoGeMatrix3d().setTranslation(center.toVector()) * linear *
           XoGeMatrix3d().setTranslation(-center.toVector());
}

bool isNearlyAffine(const XoGeMatrix3d& m) {
    return std::abs(m(3, 0)) <= negligible && std::abs(m(3, 1)) <= negligible && std::abs(m(3, 2)) <= negligible &&
           std::abs(1.0 - m(3, 3)) <= negligible;
}

// Each row of the inverse 3 x 3 part is the cross product of the other two columns, divided by the
// determinant. For a uniform scaling by 2 the determinant is 8 and the first row is (4, 0, 0) / 8
// = (0.5, 0, 0).
XoGeMatrix3d invertByCofactors(const XoGeMatrix3d& matrix) {
    const double determinant = matrix.determinant();
    XoGeMatrix3d result;
    for (int row = 0; row < 3; ++row) {
        const XoGeVector3d cofactors = matrix.column((row + 1) % 3).crossProduct(matrix.column((row + 2) % 3));
        for (int column = 0; column < 3; ++column)
            result(row, column) = cofactors[column] / determinant;
    }
    // Needs the finished 3 x 3 part, since the inverse translation is the old one mapped back and
    // negated. The last row stays exactly (0, 0, 0, 1), whatever small deviation the input had.
    setColumn(result, 3, -(result * matrix.column(3)));
    return result;
}

// Gauss-Jordan elimination: the row operations that turn `work` into the identity turn the
// identity in `result` into the inverse. Both matrices must therefore go through the same steps.
XoGeMatrix3d invertByElimination(XoGeMatrix3d work) {
    XoGeMatrix3d result;
    for (int step = 0; step < order; ++step) {
        // Taking the largest element left in the column limits rounding errors and avoids a zero
        // pivot as long as a lower row offers something better.
        int pivot = step;
        for (int row = step + 1; row < order; ++row)
            if (std::abs(work(row, step)) > std::abs(work(pivot, step)))
                pivot = row;
        std::swap(work.entry[step], work.entry[pivot]);
        std::swap(result.entry[step], result.entry[pivot]);

        const double scale = 1.0 / work(step, step);
        for (int column = 0; column < order; ++column) {
            work(step, column) *= scale;
            result(step, column) *= scale;
        }
        for (int row = 0; row < order; ++row) {
            // Kept in a variable because the loop below changes work(row, step) itself.
            const double factor = work(row, step);
            if (row == step || std::abs(factor) <= negligible)
                continue;
            for (int column = 0; column < order; ++column) {
                work(row, column) -= factor * work(step, column);
                result(row, column) -= factor * result(step, column);
            }
        }
    }
    return result;
}

} // namespace

XoGeMatrix3d XoGeMatrix3d::operator*(const XoGeMatrix3d& right) const {
    XoGeMatrix3d product;
    for (int row = 0; row < order; ++row)
        for (int col = 0; col < order; ++col)
            product(row, col) = entry[row][0] * right(0, col) + entry[row][1] * right(1, col) +
                                entry[row][2] * right(2, col) + entry[row][3] * right(3, col);
    return product;
}

XoGePoint3d XoGeMatrix3d::operator*(const XoGePoint3d& point) const {
    // The product with a vector ignores the translation, so column 3 is added separately.
    const XoGeVector3d image = *this * point.toVector() + column(3);
    if (isAffine())
        return {image.x, image.y, image.z};
    const double w = entry[3][0] * point.x + entry[3][1] * point.y + entry[3][2] * point.z + entry[3][3];
    return {image.x / w, image.y / w, image.z / w};
}

XoGeVector3d XoGeMatrix3d::operator*(const XoGeVector3d& vector) const {
    return column(0) * vector.x + column(1) * vector.y + column(2) * vector.z;
}

double XoGeMatrix3d::determinant() const {
    // The triple product of the three axis images, which is the signed volume of the box they
    // span.
    return column(0).dotProduct(column(1).crossProduct(column(2)));
}

double XoGeMatrix3d::largestAxisLength() const {
    return std::max({column(0).length(), column(1).length(), column(2).length()});
}

bool XoGeMatrix3d::isAffine() const {
    return entry[3][0] == 0.0 && entry[3][1] == 0.0 && entry[3][2] == 0.0 && entry[3][3] == 1.0;
}

XoGeMatrix3d XoGeMatrix3d::inverse() const {
    return isNearlyAffine(*this) ? invertByCofactors(*this) : invertByElimination(*this);
}

bool XoGeMatrix3d::isEqualTo(const XoGeMatrix3d& other, const XoGeTolerance& tol) const {
    for (int index = 0; index < order; ++index)
        if (!column(index).isEqualTo(other.column(index), tol))
            return false;
    return true;
}

XoGeMatrix3d& XoGeMatrix3d::setTranslation(const XoGeVector3d& offset) {
    // The reset discards any earlier rotation or scaling.
    setColumn(setToIdentity(), 3, offset);
    return *this;
}

XoGeMatrix3d& XoGeMatrix3d::setFrame(const XoGePoint3d& origin, const XoGeVector3d& xAxis, const XoGeVector3d& yAxis,
                                     const XoGeVector3d& zAxis) {
    // Has to come first, because it resets the whole matrix and would wipe out the axes.
    setTranslation(origin.toVector());
    setColumn(*this, 0, xAxis);
    setColumn(*this, 1, yAxis);
    setColumn(*this, 2, zAxis);
    return *this;
}

XoGeMatrix3d& XoGeMatrix3d::setRotationAbout(double angle, const XoGeVector3d& axis, const XoGePoint3d& center) {
    // A quaternion holds half the angle. For a quarter turn about z, w and z are both about
    // 0.7071, and writeTo() makes column 0 (1 - 2 * 0.5, 2 * 0.5, 0) = (0, 1, 0).
    const XoGeVector3d imaginary = axis.normal() * std::sin(angle / 2.0);
    XoGeMatrix3d rotation;
    XoGeQuaternion{std::cos(angle / 2.0), imaginary.x, imaginary.y, imaginary.z}.writeTo(rotation);
    return *this = about(center, rotation);
}

XoGeMatrix3d& XoGeMatrix3d::setScaling(double factor, const XoGePoint3d& center) {
    XoGeMatrix3d scaling;
    XoGeScale3d(factor).writeTo(scaling);
    return *this = about(center, scaling);
}

void XoGeScale3d::writeTo(XoGeMatrix3d& matrix) const {
    setColumn(matrix, 0, {x, 0.0, 0.0});
    setColumn(matrix, 1, {0.0, y, 0.0});
    setColumn(matrix, 2, {0.0, 0.0, z});
}

void XoGeQuaternion::writeTo(XoGeMatrix3d& matrix) const {
    // These formulas give a pure rotation only for a quaternion of unit length; nothing is
    // normalized here.
    setColumn(matrix, 0, {1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y + w * z), 2.0 * (x * z - w * y)});
    setColumn(matrix, 1, {2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z + w * x)});
    setColumn(matrix, 2, {2.0 * (x * z + w * y), 2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + y * y)});
}

XoGePoint3d& XoGePoint3d::transformBy(const XoGeMatrix3d& matrix) {
    return *this = matrix * *this;
}
