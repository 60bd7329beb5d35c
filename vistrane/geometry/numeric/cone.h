#pragma once

#include <vistrane/geometry/numeric/matrix.h>

#include <array>

class XoGeSampleList;

/// A convex set of directions: the non-negative combinations of the edges axis - g and axis + g of up to two
/// generators g, or the axis alone when there is none. The default cone, the empty form, has no axis and stands for
/// all directions.
class NmCone {
public:
    NmCone() = default;
    NmCone(int dimension, const double* axis, int generatorCount, const double* const* generators);

    /// Returns to the empty form.
    void reset();
    /// A single direction; the empty form for a zero axis.
    void setAxis(int dimension, const double* axis);
    /// The empty form when the axis is zero or the edges span a half-space.
    void set(int dimension, const double* axis, int generatorCount, const double* const* generators);

    bool isEmptyForm() const { return m_axis.length() == 0; }
    const NmVector& axis() const { return m_axis; }
    int generatorCount() const { return m_generatorCount; }
    const NmVector& generator(int k) const { return m_generators[k]; }

    void transformBy(const NmMatrix& matrix);
    NmCone negated() const;

    /// A zero direction lies in every cone.
    bool contains(const double* direction, double tol) const;
    /// Whether the direction or its opposite lies in the cone.
    bool containsLine(const double* direction, double tol) const;
    /// Whether the cones share no direction; never true of the empty form.
    bool isDisjoint(const NmCone& other, double tol) const;
    /// Whether no direction of this cone is parallel to one of the other, in either sense.
    bool isDisjointLine(const NmCone& other, double tol) const;
    /// The widest angle between opposite edges, in radians; 0 without generators, so also for the empty form.
    double aperture() const;

private:
    int edgeCount() const { return 2 * m_generatorCount; }
    NmVector edge(int index) const;

    NmVector m_axis;
    int m_generatorCount = 0;
    std::array<NmVector, 2> m_generators;
};

/// Makes `cone` hold the tangents of the samples `first` to `last`, each taken in the sense of the first; the empty
/// form when they reach a right angle from their mean. True when no tangent had to be turned round.
bool buildTangentCone(const XoGeSampleList& samples, int dimension, int first, int last, NmCone& cone);
