#pragma once

#include <vistrane/geometry/numeric/matrix.h>

class XoGeSampleList;

/// A convex region in any dimension: an axis-aligned box, or the points origin + t1 g1 + ... + tm gm with every t
/// between 0 and 1. The default region is empty.
class NmZonotope {
public:
    /// Longer runs of samples are fitted without asking for more.
    static constexpr int denseRunLength = 1000;

    NmZonotope() = default;
    NmZonotope(int dimension, const double* origin, int generatorCount, const double* const* generators);

    /// The box between two opposite corners, given in any order.
    void setBox(int dimension, const double* cornerA, const double* cornerB);
    void setPoint(int dimension, const double* point);
    void setGenerators(int dimension, const double* origin, int generatorCount, const double* const* generators);
    void setGenerators(const NmVector& origin, int generatorCount, const NmVector* generators);

    int dimension() const { return m_origin.length(); }
    bool isBox() const { return m_upper.length() > 0; }
    /// The lower corner of a box.
    const NmVector& origin() const { return m_origin; }
    /// The upper corner of a box; empty in generator form.
    const NmVector& upper() const { return m_upper; }
    int generatorCount() const { return static_cast<int>(m_generators.size()); }
    const NmVector& generator(int k) const { return m_generators[k]; }

    /// The matrix may change the dimension. A box stays a box only under a diagonal matrix.
    void transformBy(const NmMatrix& matrix);
    void translateBy(const NmVector& offset);

    /// A box is closed and ignores `tol`. A region without generators contains nothing, not even its origin.
    bool contains(const NmVector& point, double tol) const;
    bool contains(const double* point, double tol) const;
    /// Whether the ray from `point` along the first axis meets the region.
    bool meetsAxisRay(const NmVector& point, double tol) const;
    /// True only when the regions are shown to share no point. Touching boxes are not disjoint.
    bool isDisjoint(const NmZonotope& other, double tol) const;

    /// Makes `region` the oriented box around a curve from its samples `first` to `last`, which lie `step` apart in
    /// parameter, grown by the fraction `margin` on every side. False, with `region` untouched, when the samples are
    /// too sparse to bound the curve closely or are not numbers.
    static bool fitToSamples(const XoGeSampleList& samples, int dimension, int first, int last, double step,
                             NmZonotope& region, double margin);

private:
    NmZonotope inGeneratorForm() const;
    bool boxHolds(const NmVector& point, int firstAxis) const;

    NmVector m_origin;
    NmVector m_upper;
    NmStorage<NmVector> m_generators;
};
