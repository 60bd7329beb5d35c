/*
 * Represents bundles of directions as cones and decides whether they contain a direction or
 * overlap. Containment and overlap of cones with generators are both put as one question: can a
 * target vector be written as a combination of edge vectors with non-negative weights? Cones
 * without generators are single rays and are compared by angle instead. buildTangentCone() derives
 * such a cone from curve samples by finding their main direction and how far they lean away from
 * it. The empty form stands for all directions, so the tests answer cautiously for it.
 */
#include <vistrane/geometry/numeric/cone.h>
#include <vistrane/geometry/numeric/zonotope.h>
#include <vistrane/geometry/sample_list.h>

#include <algorithm>
#include <cmath>

namespace {

/// Whether `target` is a combination of the columns without negative weights.
bool isPositiveCombination(NmMatrix& columns, NmVector target, double tol) {
    NmIntVector rowLabels(columns.rows(), NmLabel::Zero);
    NmIntVector columnLabels(columns.columns(), NmLabel::Variable);
    return columns.findFeasible(target, rowLabels, columnLabels, tol);
}

NmVector withLastElement(NmVector vector, double value) {
    vector.resize(vector.length() + 1);
    vector[vector.length() - 1] = value;
    return vector;
}

/// The convex hull of the generators and their opposites.
NmZonotope hullOfGenerators(const NmCone& cone) {
    const NmVector& first = cone.generator(0);
    const NmVector& second = cone.generator(cone.generatorCount() - 1);
    const NmVector sides[] = {first + second, first - second};
    NmZonotope hull;
    hull.setGenerators(first.negated(), cone.generatorCount(), sides);
    return hull;
}

} // namespace

NmCone::NmCone(int dimension, const double* axis, int generatorCount, const double* const* generators) {
    set(dimension, axis, generatorCount, generators);
}

void NmCone::reset() {
    *this = NmCone();
}

void NmCone::setAxis(int dimension, const double* axis) {
    const NmVector values(dimension, axis);
    reset();
    if (std::ranges::any_of(values, [](double value) { return value != 0.0; }))
        m_axis = values;
}

void NmCone::set(int dimension, const double* axis, int generatorCount, const double* const* generators) {
    setAxis(dimension, axis);
    if (isEmptyForm() || generatorCount == 0)
        return;
    m_generatorCount = generatorCount;
    for (int k = 0; k < generatorCount; ++k)
        m_generators.at(k).assign(dimension, generators[k]);
    constexpr double hullTolerance = 1e-12;
    // If the axis lies in the hull, some mixture of the edges is zero and they no longer fit
    // strictly within a half-space. With axis (1, 0) and generator (2, 0) the edges are (-1, 0)
    // and (3, 0), which point in opposite directions.
    if (hullOfGenerators(*this).contains(m_axis, hullTolerance))
        reset();
}

void NmCone::transformBy(const NmMatrix& matrix) {
    if (isEmptyForm())
        return;
    // Edges are sums and differences of axis and generators, so a linear map of these parts maps
    // the edges too.
    m_axis = matrix * m_axis;
    for (int k = 0; k < m_generatorCount; ++k)
        m_generators[k] = matrix * m_generators[k];
}

NmCone NmCone::negated() const {
    NmCone result = *this;
    // Negating the axis is enough: -axis - g and -axis + g are the opposites of axis + g and axis
    // - g.
    result.m_axis.negate();
    return result;
}

NmVector NmCone::edge(int index) const {
    // Indices 2i and 2i + 1 are the opposite edges of generator i, a pairing that aperture()
    // relies on.
    return index % 2 == 0 ? m_axis - m_generators[index / 2] : m_axis + m_generators[index / 2];
}

bool NmCone::contains(const double* direction, double tol) const {
    NmVector v(m_axis.length(), direction);
    if (isEmptyForm() || v.maxAbs() < tol)
        return true;
    // Scaling makes the outcome independent of the direction's length.
    v /= v.maxAbs();
    // The tolerance applies to the cosine, not the angle: a `tol` of 1e-6 admits about 0.0014
    // radians.
    if (m_generatorCount == 0)
        return m_axis.dot(v) / std::sqrt(m_axis.dot(m_axis) * v.dot(v)) > 1.0 - tol;

    NmMatrix edges(m_axis.length(), edgeCount());
    for (int k = 0; k < edgeCount(); ++k)
        edges.setColumn(k, edge(k));
    return isPositiveCombination(edges, v, tol);
}

bool NmCone::containsLine(const double* direction, double tol) const {
    return contains(direction, tol) || negated().contains(direction, tol);
}

bool NmCone::isDisjoint(const NmCone& other, double tol) const {
    if (isEmptyForm() || other.isEmptyForm())
        return false;
    // A cone without generators is a single ray, so one containment test settles the matter.
    if (other.m_generatorCount == 0)
        return !contains(other.m_axis.begin(), tol);
    if (m_generatorCount == 0)
        return !other.contains(m_axis.begin(), tol);
    // transformBy() can shrink an axis to nothing, and such a cone is not reported as disjoint.
    if (m_axis.maxAbs() < tol || other.m_axis.maxAbs() < tol)
        return false;

    // A shared direction is a combination of both sets of edges. The last row gives this cone's a total weight of 1,
    // which rules out the zero vector.
    NmMatrix edges(m_axis.length() + 1, edgeCount() + other.edgeCount());
    for (int k = 0; k < edgeCount(); ++k)
        edges.setColumn(k, withLastElement(edge(k), 1.0));
    // The other cone's edges are negated, so the upper rows add up to zero exactly when both
    // combinations give the same direction.
    for (int k = 0; k < other.edgeCount(); ++k)
        edges.setColumn(edgeCount() + k, withLastElement(other.edge(k).negated(), 0.0));
    return !isPositiveCombination(edges, withLastElement(NmVector(m_axis.length()), 1.0), tol);
}

bool NmCone::isDisjointLine(const NmCone& other, double tol) const {
    // The second test catches directions that are parallel but opposite.
    return isDisjoint(other, tol) && isDisjoint(other.negated(), tol);
}

double NmCone::aperture() const {
    // Starting at 1 gives an angle of 0 when there are no edges. For axis (1, 0) and generator (0,
    // 1) the edges (1, -1) and (1, 1) have cosine 0, hence a right angle.
    double smallestCosine = 1.0;
    for (int k = 0; k < edgeCount(); k += 2) {
        const NmVector a = edge(k);
        const NmVector b = edge(k + 1);
        smallestCosine = std::min(smallestCosine, a.dot(b) / std::sqrt(a.dot(a) * b.dot(b)));
    }
    // Rounding could push the cosine just below -1, where acos gives NaN.
    return std::acos(std::max(smallestCosine, -1.0));
}

bool buildTangentCone(const XoGeSampleList& samples, int dimension, int first, int last, NmCone& cone) {
    const auto unitTangent = [&](int index) {
        NmVector tangent(dimension, samples.valuesAt(index) + dimension);
        return tangent /= std::sqrt(tangent.dot(tangent));
    };

    // An outer product is the same for a tangent and its opposite, so reversed tangents do not
    // cancel out in the sum.
    NmMatrix frame(dimension);
    samples.forEachBetween(first, last, [&](int index) { frame.addOuterProduct(unitTangent(index)); });
    NmVector spreads;
    if (!frame.symmetricEigen(spreads))
        return false;
    const int main = static_cast<int>(std::ranges::max_element(spreads) - spreads.begin());
    NmVector axis = frame.getColumn(main);
    // An eigenvector has no preferred sign, so the first tangent decides it.
    if (axis.dot(unitTangent(first)) < 0.0)
        axis.negate();

    // For each direction across the axis, the largest tangent of the angle by which a sample leans into it.
    constexpr double sineOfRightAngle = 0.9999999;
    NmVector leans(dimension);
    bool proper = true;
    bool tooWide = false;
    samples.forEachBetween(first, last, [&](int index) {
        const NmVector tangent = unitTangent(index);
        const double along = axis.dot(tangent);
        proper = proper && along > 0.0;
        tooWide = tooWide || 1.0 - along * along > sineOfRightAngle * sineOfRightAngle;
        // The components of the tangent along the columns of the frame; dividing one by `along`
        // gives the tangent of the lean. A lean of 30 degrees yields about 0.577.
        const NmVector inFrame = tangent * frame;
        for (int k = 0; k < dimension; ++k)
            leans[k] = std::max(leans[k], std::abs(inFrame[k] / along));
    });
    // Near a right angle the quotients above grow without bound, so no useful cone could be made
    // from them.
    if (tooWide) {
        cone.reset();
        return proper;
    }

    const auto across = [&](int offset) {
        const int k = (main + offset) % dimension;
        return leans[k] * frame.getColumn(k);
    };
    // In space, the sum and difference of the two leans put the four edges at the corners of a
    // rectangle around the axis that covers every sample. In the plane one generator suffices, and
    // the count passed to set() keeps the second from being read.
    const NmVector firstGenerator = dimension == 2 ? across(1) : across(1) - across(2);
    const NmVector secondGenerator = dimension == 2 ? NmVector() : across(1) + across(2);
    const double* generators[] = {firstGenerator.begin(), secondGenerator.begin()};
    cone.set(dimension, axis.begin(), dimension - 1, generators);
    return proper;
}
