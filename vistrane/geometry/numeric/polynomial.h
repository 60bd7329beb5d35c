#pragma once

#include <vistrane/geometry/numeric/vector.h>

/// A polynomial with real coefficients; coefficient i multiplies x^i.
class NmPolynomial {
public:
    /// The bits of the answer of `rootsFromBounds`.
    enum : int { LowRootFound = 1, HighRootFound = 2 };

    /// All coefficients zero.
    explicit NmPolynomial(int degree = 0);

    int degree() const { return m_coefficients.length() - 1; }
    double& coefficient(int power) { return m_coefficients[power]; }
    double coefficient(int power) const { return m_coefficients[power]; }

    double evaluate(double x) const;
    void evaluateWithDerivative(double x, double& value, double& slope) const;
    /// Sums the positive and the negative terms apart, so that only the last subtraction cancels.
    double evaluateBySigns(double x) const;
    NmPolynomial derivative() const;
    /// Divides by (x - root). `quotient` may be this polynomial.
    void deflate(double root, NmPolynomial& quotient, double& remainder) const;
    /// No root is larger in magnitude than one plus this (Cauchy's bound).
    double rootBoundTerm() const;
    /// Drops leading coefficients of magnitude at most `tol`, down to degree 0.
    void trim(double tol);

    /// Newton's method from `x`, over-relaxed where a multiple root slows it. True only at a root.
    bool newtonRoot(double& x) const;
    /// Runs `newtonRoot` from below and from above all roots. Both searches may arrive at the same root.
    int rootsFromBounds(double& lo, double& hi) const;
    /// Improves a close estimate of a root. True only at a root.
    bool polishRoot(double& x) const;
    /// All real roots, from the outside in: the lowest, the highest, the second lowest and so on. A multiple root is
    /// repeated, except that a quadratic reports its double root once. Leading coefficients up to 1e-12 count as zero.
    void realRoots(NmVector& roots) const;

private:
    NmVector m_coefficients;
};
