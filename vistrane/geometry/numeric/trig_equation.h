#pragma once

#include <vistrane/geometry/numeric/vector.h>

/// a cos^2 x + b sin x cos x + c sin^2 x + d cos x + e sin x + f = 0, where coefficients below `tol` count as zero.
class NmTrigEquation {
public:
    void set(double a, double b, double c, double d, double e, double f, double tol);
    void setLinear(double d, double e, double f, double tol);

    void evaluate(double x, double& value, double& slope) const;
    /// The roots within one turn, neither sorted nor reduced to a common range. An equation that holds everywhere has
    /// none.
    void realRoots(NmVector& roots) const;
    /// Improves a close estimate of a root by Newton's method; false when that does not settle.
    bool polishRoot(double& x) const;
    void rootsAsCosSin(NmVector& cosines, NmVector& sines) const;

private:
    NmVector linearRoots() const;
    NmVector evenRoots() const;
    NmVector halfAngleRoots() const;
    double middleOfZeroStretch(double firstZero, double step) const;

    double m_a = 0.0;
    double m_b = 0.0;
    double m_c = 0.0;
    double m_d = 0.0;
    double m_e = 0.0;
    double m_f = 0.0;
    double m_tol = 0.0;
};

/// The angle with this cosine and sine, between -3/4 pi and 5/4 pi, taken from whichever of the two is more precise.
double angleFromCosSin(double cosine, double sine);
