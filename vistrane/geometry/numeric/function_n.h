#pragma once

#include <vistrane/geometry/numeric/vector.h>

enum class NmLineSearchStatus {
    RefinementFailed = 4,
    Refined = 5,     ///< Moved to a minimum along the direction.
    NoProgress = 6,  ///< The function does not fall along the direction.
    NoDirection = 7, ///< The bounds block the direction, or it is too short.
    FullStep = 8,    ///< Moved as far as the bounds allow.
};

/// A real function of `n` variables on a box, given as a callback with a context that must outlive the object.
class NmFuncN {
public:
    using Callback = double (*)(void* context, const NmVector& x);

    NmFuncN() = default;
    NmFuncN(void* context, int n, Callback function, const NmVector& lower, const NmVector& upper);
    virtual ~NmFuncN() = default;

    double evaluate(const NmVector& x) const { return m_function(m_context, x); }

    /// Moves `x` downhill along `direction`, whose components that point out of the box become zero; `f` receives the
    /// value reached. This form may overstep the box by 10 `tol`.
    virtual NmLineSearchStatus lineSearch(NmVector& x, NmVector& direction, double& f, double tol) const;

protected:
    int m_n = 0;
    void* m_context = nullptr;
    Callback m_function = nullptr;
    NmVector m_lower;
    NmVector m_upper;
};

/// A function of several variables whose gradient is known too.
class NmFuncNC1 : public NmFuncN {
public:
    using GradientCallback = NmVector (*)(void* context, const NmVector& x);

    NmFuncNC1() = default;
    NmFuncNC1(void* context, int n, Callback function, GradientCallback gradient, const NmVector& lower,
              const NmVector& upper);

    NmVector gradient(const NmVector& x) const { return m_gradient(m_context, x); }

    /// Keeps `x` inside the box.
    NmLineSearchStatus lineSearch(NmVector& x, NmVector& direction, double& f, double tol) const override;
    /// Conjugate gradients (Polak-Ribiere) from `x` to a local minimum `f` in the box. False when the iterations run
    /// out; `x` and `f` are then the best found.
    bool minimize(NmVector& x, double& f, double tol) const;

private:
    void clampIntoBox(NmVector& x) const;
    double longestStep(const NmVector& x, NmVector& direction, double tol) const;

    GradientCallback m_gradient = nullptr;
};
