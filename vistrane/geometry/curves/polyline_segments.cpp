// What a polyline answers by way of the composite of its segments.

#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/polyline.h>
#include <vistrane/geometry/line_impl.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// One segment that has a length, together with the stretch of the polyline's parameter it covers.
// As collapsed segments are left out, its index in the list can differ from that of its start
// vertex, so the knots are stored with it.
struct Segment {
    XoGeOwned<XoGeImpCurve3d> curve;
    /// The polyline's parameters at its ends.
    double from;
    double to;
};

// Goes by all vertices, whatever the polyline's interval is. Segments come in the order of the
// knots, which the search in compositeParam depends on.
std::vector<Segment> segmentsOf(const XoGeImpPolyline3d& polyline) {
    std::vector<Segment> segments;
    for (int i = 0; i + 1 < polyline.controlPointCount(); ++i) {
        XoGeOwned<XoGeImpCurve3d> curve(
            makeSegmentFor(polyline, polyline.controlPointOf(i), polyline.controlPointOf(i + 1)));
        if (!hasCollapsedToPoint(*curve))
            segments.push_back({std::move(curve), polyline.knotValue(i), polyline.knotValue(i + 1)});
    }
    return segments;
}

// The pointers are bare and stay owned by the segments; their order gives the piece indices by
// which the chain finds a segment again.
XoGeVoidPointerArray curvesOf(const std::vector<Segment>& segments) {
    XoGeVoidPointerArray curves;
    for (const Segment& segment : segments)
        curves.append(segment.curve.get());
    return curves;
}

} // namespace

/// The composite of a polyline's segments over the polyline's interval, and the mapping between their parameters.
class XoGeImpPolyline3d::SegmentChain {
public:
    explicit SegmentChain(const XoGeImpPolyline3d& polyline)
        : m_segments(segmentsOf(polyline)), m_composite(curvesOf(m_segments), false) {
        polyline.setTypeCodeOf(m_composite, XoGeEntityType::CompositeCurve3d);
        // compositeRange reads the first and the last segment, so it must not be called on an
        // empty chain.
        if (!isEmpty())
            m_composite.setInterval(compositeRange(polyline.interval()), false);
    }

    bool isEmpty() const { return m_segments.empty(); }
    const XoGeImpCompositeCurve3d& composite() const { return m_composite; }

    // The reverse of compositeParam: halfway along a segment from 5 to 7 gives 6. The function
    // refers to the chain and must not outlive it.
    XoGeParamMap toPolyline() const {
        return [this](double param) {
            int index = 0;
            double scale = 0.0;
            const double fraction = m_composite.pieceAtParam(param, index, scale);
            return std::lerp(m_segments[index].from, m_segments[index].to, fraction);
        };
    }

    XoGeRange compositeRange(const XoGeRange& range) const {
        // An open bound is replaced by the chain's own end, since the composite does not continue
        // beyond its segments.
        const XoGeRange bounded(range.lowerOr(m_segments.front().from), range.upperOr(m_segments.back().to));
        return mappedRange(bounded, [this](double param) { return compositeParam(param); });
    }

    /// Gives up the hold on those segments that are among the curves.
    void handOver(const XoGeVoidPointerArray& curves) {
        // Sorted once, so that each segment can be looked up by binary search. Segments not found
        // among the curves stay owned and go with the chain.
        std::vector<void*> sorted(curves.begin(), curves.end());
        std::ranges::sort(sorted);
        for (Segment& segment : m_segments)
            if (std::ranges::binary_search(sorted, static_cast<void*>(segment.curve.get())))
                std::ignore = segment.curve.release();
    }

private:
    double compositeParam(double param) const {
        // Finds the first segment that ends at or after the parameter. The last one is left out of
        // the search, so that a parameter beyond the end yields it and not the end iterator. With
        // segments 0 to 5 and 5 to 7, parameter 5 gives the first at fraction 1, 6 the second at
        // 0.5, and 9 the second clamped to 1.
        const auto segment =
            std::ranges::lower_bound(m_segments.begin(), m_segments.end() - 1, param, {}, &Segment::to);
        const double width = segment->to - segment->from;
        // Clamping also moves a parameter from the gap of a collapsed segment to the start of the
        // next one. A segment without a span of parameters is entered at its start.
        const double fraction = width > 0.0 ? std::clamp((param - segment->from) / width, 0.0, 1.0) : 0.0;
        return m_composite.globalParam(fraction, static_cast<int>(segment - m_segments.begin()));
    }

    // Must stay declared before the composite: members are initialised in this order, and the
    // composite is built from these curves.
    std::vector<Segment> m_segments;
    XoGeImpCompositeCurve3d m_composite;
};

XoGeImpCompositeCurve3d* XoGeImpPolyline3d::toSegmentComposite() const {
    const std::vector<Segment> segments = segmentsOf(*this);
    auto composite =
        makeFor<XoGeImpCompositeCurve3d>(*this, XoGeEntityType::CompositeCurve3d, curvesOf(segments), false);
    return composite.release();
}

XoGeImpEntity3d* XoGeImpPolyline3d::offsetCurve(double distance, const XoGeVector3d& planeNormal,
                                                XoGeDoubleArray* rangeStarts, XoGeDoubleArray* rangeEnds, int jointMode,
                                                const XoGeTolerance& tol) const {
    return SegmentChain(*this).composite().offsetCurve(distance, planeNormal, rangeStarts, rangeEnds, jointMode, tol);
}

bool XoGeImpPolyline3d::breakIntoPieces(XoGeVoidPointerArray& curves, XoGeIntArray& isNew,
                                        const XoGeRange* range) const {
    SegmentChain chain(*this);
    // A range given by the caller is in the polyline's parameters and has to be mapped; without
    // one the composite's interval already matches the polyline's.
    const XoGeRange onChain = range && !chain.isEmpty() ? chain.compositeRange(*range) : chain.composite().interval();
    chain.composite().breakIntoPieces(curves, isNew, &onChain);
    // Has to happen before the chain goes out of scope, which would destroy segments that the
    // caller now holds.
    chain.handOver(curves);
    // Even a segment passed on unchanged was made for this call, so to the caller every curve is
    // new.
    std::ranges::fill(isNew, 1);
    return true;
}

void XoGeImpPolyline3d::closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis,
                                            XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const {
    const SegmentChain chain(*this);
    double param = intervalLower();
    // Without segments the polyline counts as a point, its first vertex or the origin, and the
    // parameter stays at the interval's lower end.
    if (chain.isEmpty()) {
        other->closestBoundPointTo(pointAtLower(), onOther, tol);
    } else {
        XoGeImpPointOnCurve3d onChain;
        chain.composite().closestBoundPointTo(other, onChain, onOther, tol);
        // The composite answers in its own parameters, which mean nothing on the polyline until
        // mapped back.
        param = chain.toPolyline()(onChain.parameter());
    }
    onThis.setCurve(this).setParameter(param);
}

bool XoGeImpPolyline3d::intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                                      XoGeIntersectionResults& results, const XoGeTolerance& tol) const {
    const SegmentChain chain(*this);
    const bool withItself = other == this;
    XoGeIntersectionResults found;
    // For a self-intersection the composite is handed itself, so that it too meets the same object
    // on both sides. Both parameters then need mapping; otherwise the other curve's are kept.
    chain.composite().intersectWith(withItself ? &chain.composite() : other, projectionDirection, found, tol);
    return copyMappedResults(found, chain.toPolyline(), withItself ? chain.toPolyline() : nullptr, results);
}

bool XoGeImpPolyline3d::offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal,
                                                double distance, const XoGeTolerance& tol) const {
    // An offset by zero is the polyline itself, so its own intersections, seen along the plane
    // normal, are the answer.
    return distance == 0.0 ? intersectWith(this, planeNormal, results, tol)
                           : XoGeImpCurve3d::offsetSelfIntersections(results, planeNormal, distance, tol);
}
