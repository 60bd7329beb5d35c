#pragma once

#include <vistrane/geometry/numeric/vector.h>

struct NmIntegrationState;

/// A real function of one variable on an interval, given as a callback with a context that must outlive the object.
class NmFunc {
public:
    using Callback = double (*)(void* context, double x);

    /// The two ends may come in either order.
    NmFunc(void* context, Callback function, double end1, double end2);
    virtual ~NmFunc() = default;

    double evaluate(double x) const { return m_function(m_context, x); }

    /// A root between `lo` and `hi`: a point where |f| <= `tol`, or where the sign changes within about 2e-13.
    /// False, with `x` untouched, when both ends have the same sign or are not numbers.
    virtual bool findRoot(double& x, double lo, double hi, double tol) const;
    /// A root on the function's own interval.
    virtual bool findRoot(double& x, double tol) const;
    /// A local minimum `fx` at `x` in [a, c], which may be an end. `x` is the first guess if it lies strictly inside;
    /// `a` and `c` receive the last bracket.
    virtual bool findMinimum(double& a, double& x, double& c, double& fx, double tol) const;
    /// Narrows a bracket a < x < c with f(x) below both ends until the ends exceed `fx` by less than `tol`.
    virtual bool refineMinimum(double& a, double& x, double& c, double& fx, double tol) const;

    /// The integral from `a` to `b`, negative when they are reversed, to the relative tolerance `tol`. An error below
    /// `absoluteTol` is always accepted, which an integrand that is mere rounding noise needs.
    ///
    /// False when the tolerance was not reached: `result` is then still the best sum over the whole interval,
    /// `failurePlace` is where the trouble began, and `errorEstimate` is untouched.
    bool integrate(double a, double b, double& result, double tol, double& errorEstimate, double& failurePlace,
                   double absoluteTol = 0.0) const;

protected:
    struct EndValues {
        double atA;
        double atC;
    };
    /// Chooses the first guess of a minimum search and evaluates it and the ends.
    EndValues startMinimumSearch(double a, double& x, double c, double& fx, double tol) const;

    double m_lo;
    double m_hi;
    void* m_context;

private:
    double integrateStep(double left, double middle, double right, double coarse, int depth,
                         NmIntegrationState& state) const;

    Callback m_function;
};

/// A function whose first derivative is known too.
class NmFuncC1 : public NmFunc {
public:
    NmFuncC1(void* context, Callback function, Callback derivative, double end1, double end2);

    double derivative(double x) const { return m_derivative(m_context, x); }

    using NmFunc::findRoot;
    /// Newton's method from `lo`, finished by a bracketed search. A root where the sign does not change gives false.
    bool findRoot(double& x, double lo, double hi, double tol) const override;
    bool findMinimum(double& a, double& x, double& c, double& fx, double tol) const override;
    /// Bisects on the sign of the derivative; never fails.
    bool refineMinimum(double& a, double& x, double& c, double& fx, double tol) const override;
    /// A minimum on the function's own interval.
    virtual bool findMinimum(double& x, double& fx, double tol) const;

    /// Newton's method from `x`, kept inside [lo, hi]; true when it reaches |f| < `tol`.
    bool newtonInRange(double& x, double lo, double hi, double tol) const;
    /// The roots on the function's own interval, ascending, searched in `pieces` equal parts. `scale` is the size of
    /// the function's values: what is below their rounding error counts as zero.
    void findAllRoots(int pieces, NmVector& roots, double scale) const;
    /// Appends the roots in [a, b] to the first `count` elements of `buffer`, which grows as needed. A set flag says
    /// that its end has been appended already.
    void collectRoots(double a, double b, NmVector& buffer, int& count, bool& aDone, bool& bDone, double tol,
                      int depth) const;

private:
    double rootInBracket(double lo, double hi, double tol) const;

    Callback m_derivative;
};
