/*
 * Handles regions that are either an axis-parallel box with two corners or an origin plus
 * generators, each weighted from 0 to 1. Boxes are compared coordinate by coordinate; other
 * queries are turned into a linear feasibility problem by decideSum and settled by the matrix
 * tableau. The two forms exclude each other: setting one empties the members of the other.
 * fitToSamples builds a region around sampled curve points along their principal axes.
 */
#include <vistrane/geometry/numeric/zonotope.h>
#include <vistrane/geometry/sample_list.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

/// Whether `target` is a sum of the `segments` with weights in [0, 1] and the `rays` with weights of at least 0.
NmFeasibility decideSum(const NmVector& target, std::span<const NmVector> segments, std::span<const NmVector> rays,
                        double tol) {
    const int dimension = target.length();
    const int bounded = static_cast<int>(segments.size());
    // One equation per coordinate, then one row per segment that caps its weight at 1; rays get no
    // cap. Three coordinates, two segments and one ray make 5 rows and 3 columns.
    NmMatrix tableau(dimension + bounded, bounded + static_cast<int>(rays.size()));
    // The 1.0 is the right side of the capping rows, where weight plus slack equals 1. The
    // coordinate rows replace it below.
    NmVector b(tableau.rows(), 1.0);
    NmIntVector rowLabels(tableau.rows(), NmLabel::Slack);
    NmIntVector columnLabels(tableau.columns(), NmLabel::Variable);

    for (int i = 0; i < dimension; ++i) {
        rowLabels[i] = NmLabel::Zero;
        b[i] = target[i];
        for (int k = 0; k < tableau.columns(); ++k)
            tableau(i, k) = k < bounded ? segments[k][i] : rays[k - bounded][i];
    }
    for (int k = 0; k < bounded; ++k)
        tableau(dimension + k, k) = 1.0;
    return tableau.decideFeasibility(b, rowLabels, columnLabels, tol);
}

// The test is exact: any nonzero entry off the diagonal, however small, makes the answer false.
bool isDiagonal(const NmMatrix& matrix) {
    for (int row = 0; row < matrix.rows(); ++row)
        for (int column = 0; column < matrix.columns(); ++column)
            if (row != column && matrix(row, column) != 0.0)
                return false;
    return true;
}

/// The records `first` to `last` of a list of points and derivatives.
struct SampleRun {
    // Held by reference, so the list must outlive the run.
    const XoGeSampleList& samples;
    int dimension;
    int first;
    int last;

    NmVector point(int index) const { return NmVector(dimension, samples.valuesAt(index)); }
    // A record stores the derivative directly after the point's coordinates.
    NmVector derivative(int index) const { return NmVector(dimension, samples.valuesAt(index) + dimension); }
    template <class Visitor>
    void forEach(Visitor visit) const {
        samples.forEachBetween(first, last, visit);
    }
};

struct Extent {
    double lo;
    double hi;
    // The width between the outermost samples, before any widening; isCloseFit measures the excess
    // against it.
    double sampledWidth;
};

/// How far the curve may reach along `axis`, measured from `centre`. An extreme sample inside the run can hide a
/// further bulge, which its derivative bounds.
Extent extentAlong(const SampleRun& run, const NmVector& axis, const NmVector& centre, double step) {
    const auto coordinate = [&](int index) { return axis.dot(run.point(index) - centre); };
    const auto bulge = [&](int index) {
        // At either end of the run the curve stops, so an extreme there hides nothing.
        return index == run.first || index == run.last ? 0.0 : std::abs(2.0 * step * axis.dot(run.derivative(index)));
    };

    int lowest = run.first;
    int highest = run.first;
    double lo = coordinate(run.first);
    double hi = lo;
    run.forEach([&](int index) {
        const double value = coordinate(index);
        if (value < lo) {
            lo = value;
            lowest = index;
        } else if (value > hi) {
            hi = value;
            highest = index;
        }
    });

    constexpr double wideningShare = 0.01;
    // Samples from 0 to 10 with their extremes at the ends give a widening of 0.1 and an extent
    // from -0.1 to 10.1.
    const double widening = wideningShare * (hi + bulge(highest) - lo + bulge(lowest));
    Extent extent{lo - bulge(lowest) - widening, hi + bulge(highest) + widening, hi - lo};

    // The curve may also peak beside an end or a lesser sample. Between two samples it stays close to the cubic through
    // them, whose control points lie a third of a step along their derivatives.
    run.forEach([&](int index) {
        const double lead = step / 3.0 * axis.dot(run.derivative(index));
        // The first sample has no curve before it and the last none after it, so those shifts are
        // zero.
        for (const double shift : {index == run.first ? 0.0 : -lead, index == run.last ? 0.0 : lead}) {
            extent.lo = std::min(extent.lo, coordinate(index) + shift);
            extent.hi = std::max(extent.hi, coordinate(index) + shift);
        }
    });
    return extent;
}

bool isCloseFit(const Extent& extent) {
    constexpr double allowedShare = 0.125;
    constexpr double negligibleWidth = 1e-12;
    // For a sampled width of 10, up to 1.25 of excess is accepted. The small constant keeps
    // rounding from failing a run of almost no width.
    return extent.hi - extent.lo - extent.sampledWidth <= allowedShare * extent.sampledWidth + negligibleWidth;
}

} // namespace

NmZonotope::NmZonotope(int dimension, const double* origin, int generatorCount, const double* const* generators) {
    setGenerators(dimension, origin, generatorCount, generators);
}

void NmZonotope::setBox(int dimension, const double* cornerA, const double* cornerB) {
    NmVector lower(dimension);
    NmVector upper(dimension);
    for (int i = 0; i < dimension; ++i) {
        // The corners may come in any order, and each coordinate is sorted on its own.
        lower[i] = std::min(cornerA[i], cornerB[i]);
        upper[i] = std::max(cornerA[i], cornerB[i]);
    }
    m_origin = lower;
    m_upper = upper;
    m_generators.clear();
}

void NmZonotope::setPoint(int dimension, const double* point) {
    setGenerators(dimension, point, 0, nullptr);
}

void NmZonotope::setGenerators(int dimension, const double* origin, int generatorCount,
                               const double* const* generators) {
    NmStorage<NmVector> copies;
    for (int k = 0; k < generatorCount; ++k)
        copies.emplace_back(dimension, generators[k]);
    setGenerators(NmVector(dimension, origin), generatorCount, copies.data());
}

void NmZonotope::setGenerators(const NmVector& origin, int generatorCount, const NmVector* generators) {
    m_origin = origin;
    m_upper = NmVector();
    // The new storage is built before the old one is dropped, so the generators may come from this
    // object.
    m_generators = NmStorage<NmVector>(generators, generators + generatorCount);
}

NmZonotope NmZonotope::inGeneratorForm() const {
    if (!isBox())
        return *this;
    NmZonotope result;
    result.m_origin = m_origin;
    // A box from (1, 2) to (4, 6) becomes the origin (1, 2) with the generators (3, 0) and (0, 4).
    for (int i = 0; i < dimension(); ++i)
        result.m_generators.emplace_back(dimension())[i] = m_upper[i] - m_origin[i];
    return result;
}

void NmZonotope::transformBy(const NmMatrix& matrix) {
    // A diagonal matrix keeps the sides parallel to the axes. A negative factor swaps the corners,
    // which setBox puts back in order. The temporary products live until the call returns.
    if (isBox() && isDiagonal(matrix))
        return setBox(matrix.rows(), (matrix * m_origin).begin(), (matrix * m_upper).begin());
    *this = inGeneratorForm();
    m_origin = matrix * m_origin;
    for (NmVector& generator : m_generators)
        generator = matrix * generator;
}

void NmZonotope::translateBy(const NmVector& offset) {
    m_origin += offset;
    // In generator form the upper corner is empty and this adds nothing; generators are
    // differences and do not move.
    m_upper += offset;
}

bool NmZonotope::boxHolds(const NmVector& point, int firstAxis) const {
    for (int i = firstAxis; i < dimension(); ++i)
        if (m_origin[i] > point[i] || point[i] > m_upper[i])
            return false;
    return true;
}

bool NmZonotope::contains(const NmVector& point, double tol) const {
    if (isBox())
        return boxHolds(point, 0);
    // Starting from the origin gives the difference this region's length. An undecided tableau
    // counts as not containing the point.
    return decideSum((m_origin - point).negated(), m_generators, {}, tol) == NmFeasibility::Feasible;
}

bool NmZonotope::contains(const double* point, double tol) const {
    return contains(NmVector(dimension(), point), tol);
}

bool NmZonotope::meetsAxisRay(const NmVector& point, double tol) const {
    if (dimension() == 0)
        return false;
    if (isBox())
        return point[0] <= m_upper[0] && boxHolds(point, 1);
    NmVector backwards(dimension());
    // The ray runs from the point towards larger first coordinates. Moving its term to the
    // generators' side of the equation turns it round, hence -1.
    backwards[0] = -1.0;
    return decideSum((m_origin - point).negated(), m_generators, {&backwards, 1}, tol) == NmFeasibility::Feasible;
}

bool NmZonotope::isDisjoint(const NmZonotope& other, double tol) const {
    if (dimension() == 0 || other.dimension() == 0)
        return true;
    // Boxes that merely touch are not disjoint, as a difference of zero passes. The tolerance
    // plays no part here.
    if (isBox() && other.isBox())
        return !(m_upper - other.m_origin).allAtLeast(0.0) || !(other.m_upper - m_origin).allAtLeast(0.0);
    // Both go into generator form, so the repeated call gets past this branch.
    if (isBox() || other.isBox())
        return inGeneratorForm().isDisjoint(other.inGeneratorForm(), tol);

    // A common point means that this region's weighted generators minus the other's add up to the
    // gap between the origins, which is why the other's are negated.
    const NmVector gap = other.m_origin - m_origin;
    NmStorage<NmVector> segments = m_generators;
    for (const NmVector& generator : other.m_generators)
        segments.push_back(generator.negated());
    // Two single points leave no weights to solve for, so their distance along the axes decides.
    if (segments.empty())
        return gap.maxAbs() > tol;
    // Only a proven contradiction counts as disjoint; an undecided case is treated as a possible
    // contact.
    return decideSum(gap, segments, {}, tol) == NmFeasibility::Infeasible;
}

bool NmZonotope::fitToSamples(const XoGeSampleList& samples, int dimension, int first, int last, double step,
                              NmZonotope& region, double margin) {
    const SampleRun run{samples, dimension, first, last};
    const int count = samples.countBetween(first, last);
    NmVector mean(dimension);
    run.forEach([&](int index) { mean += run.point(index); });
    // The run must hold at least one sample.
    mean /= count;

    NmMatrix axes(dimension);
    run.forEach([&](int index) { axes.addOuterProduct(run.point(index) - mean); });
    NmVector spreads;
    if (!axes.symmetricEigen(spreads))
        return false;

    NmZonotope box;
    box.m_origin = mean;
    for (int k = 0; k < dimension; ++k) {
        // Without spread along an axis the region stays flat there and gets no generator. The
        // negated test also skips a spread that is not a number.
        if (!(spreads[k] > 0.0))
            continue;
        const NmVector axis = axes.getColumn(k);
        const Extent extent = extentAlong(run, axis, mean, step);
        // A short run whose possible bulges are large compared with its samples is refused; longer
        // runs are taken without this test.
        if (count <= denseRunLength && !isCloseFit(extent))
            return false;
        const double width = extent.hi - extent.lo;
        // With an extent from -1 to 3 and a margin of 0.1, the width is 4, the start moves to -1.4
        // and the generator has length 4.8, so it ends at 3.4.
        box.m_origin += (extent.lo - margin * width) * axis;
        box.m_generators.push_back((1.0 + 2.0 * margin) * width * axis);
    }
    // Assigned at the very end, so a failed fit leaves the caller's region untouched.
    region = box;
    return true;
}
