#pragma once

/// The golden section of [near, far] that lies closer to `near`.
inline double goldenSectionNear(double near, double far) {
    return 0.618034 * near + 0.381966 * far;
}

/// A trial point of [a, c] closer to the end with the smaller weight; the middle when they differ by at most `tol`.
inline double trialTowardsLighterEnd(double a, double weightA, double c, double weightC, double tol) {
    if (weightC - tol > weightA)
        return goldenSectionNear(a, c);
    if (weightA > weightC + tol)
        return goldenSectionNear(c, a);
    return (a + c) / 2.0;
}
