#pragma once

// The walks over sample trees behind sampled_intersection.h. Each drops pieces whose regions are apart, halves pieces
// that turn much, and solves on the rest. They may find one meeting several times.

#include <vistrane/geometry/curves/pair_solver.h>
#include <vistrane/geometry/sample_data.h>

#include <vector>

/// The frame in which a search works. For curves in one plane, that plane is level and z is ignored.
struct XoGeWorkingFrame {
    int dimension = 3;
    XoGeMatrix3d projection;
    double planeZ = 0.0;

    /// A point bound to the curve, which sees it in this frame.
    XoGeImpPointOnCurve3d pointOn(const XoGeImpCurve3d* curve) const;
};

/// All ranges are bounded.
std::vector<XoGeParamPair> findMeetings(const XoGeImpCurve3d* curve1, const XoGeRange& range1,
                                        const XoGeImpCurve3d* curve2, const XoGeRange& range2,
                                        const XoGeWorkingFrame& frame, double tol);

/// The same for a second curve that is straight, and needs no samples.
std::vector<XoGeParamPair> findMeetingsWithSegment(const XoGeImpCurve3d* curve, const XoGeRange& range,
                                                   const XoGeImpCurve3d* line, const XoGeRange& lineRange,
                                                   const XoGeWorkingFrame& frame, double tol);

/// The lower parameter comes first. The seam of a closed curve is among the answers.
std::vector<XoGeParamPair> findSelfMeetings(const XoGeImpCurve3d* curve, const XoGeRange& range,
                                            const XoGeWorkingFrame& frame, double tol);
