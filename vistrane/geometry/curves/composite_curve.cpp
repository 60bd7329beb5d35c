// The composite's chain of pieces, its global parameter and its evaluation.

#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/external_library.h>
#include <vistrane/geometry/line_impl.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

/// The break parameters need only be roughly arc lengths.
constexpr double breakPrecision = 0.1;

// Scratch data that `evaluate` leaves in the evaluation cache, so that repeated evaluations reuse
// the bound points. It refers to the composite and has one slot for each piece counted at
// construction, so it fits only while the chain stays as it was.
class XoGeCompCrvEvalData : public XoGeEvaluatorDataCurve {
public:
    explicit XoGeCompCrvEvalData(const XoGeImpCompositeCurve3d& composite)
        : m_composite(composite), m_pieceEvaluators(composite.pieceCount()) {}

    /// A point bound to that piece, made on first need.
    XoGeImpPointOnCurve3d& pieceEvaluator(int index) {
        auto& evaluator = m_pieceEvaluators[index];
        if (!evaluator)
            evaluator = XoGeMake<XoGeImpPointOnCurve3d>(&m_composite, m_composite.piece(index));
        return *evaluator;
    }

private:
    const XoGeImpCompositeCurve3d& m_composite;
    std::vector<XoGeOwned<XoGeImpPointOnCurve3d>> m_pieceEvaluators;
};

/// Each curve once, although it may stand in the chain several times.
std::vector<XoGeImpCurve3d*> distinctCurves(std::vector<XoGeImpCurve3d*> curves) {
    // Sorting by address brings repeats together, as `unique` drops neighbours only: A, B, A
    // becomes A, B. The chain order is lost, which does not matter to callers that change each
    // curve by itself. Without this, a curve standing twice would be transformed or reversed
    // twice.
    std::ranges::sort(curves);
    curves.erase(std::unique(curves.begin(), curves.end()), curves.end());
    return curves;
}

// Tests that the columns are orthonormal; the products are symmetric, so half of them suffice. A
// rotation or a mirroring passes, whereas a uniform scale of 2 gives 4 instead of 1 on the
// diagonal and fails.
bool keepsLengths(const XoGeMatrix3d& matrix) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j)
            if (std::abs(matrix.column(i).dotProduct(matrix.column(j)) - (i == j)) >
                XoGeTolerance::standard.equalVector)
                return false;
    return true;
}

/// How far `value` lies on the way from `from` to `to`; 0 when there is no way.
double fractionOf(double value, double from, double to) {
    // Not clamped: from 10 to 20, the value 12 gives 0.2 and 8 gives -0.2. This is what lets the
    // end pieces continue beyond the chain.
    return from == to ? 0.0 : (value - from) / (to - from);
}

/// The piece in whose stretch of the breaks a parameter lies.
int pieceIndexAt(const XoGeDoubleArray& breaks, double param) {
    // Needs at least two breaks, thus a piece. Searching the inner breaks alone sends parameters
    // beyond the chain to an end piece. With breaks 0, 3, 8, the parameter 3 gives piece 0, 3.1
    // gives piece 1, and -2 and 20 give pieces 0 and 1.
    const double* firstInner = breaks.begin() + 1;
    return static_cast<int>(std::lower_bound(firstInner, breaks.end() - 1, param) - firstInner);
}

/// The bound of the piece at which a parameter lies as far as the tolerance can tell, or else the parameter. The points
/// alone would confuse the two ends of a closed piece.
double snapToBound(const XoGeImpCurve3d& piece, double param, const XoGeTolerance& tol) {
    const XoGeRange whole = piece.interval();
    const double nearer = param - whole.lower() <= whole.upper() - param ? whole.lower() : whole.upper();
    if (param == nearer)
        return param;
    const XoGePoint3d end = piece.pointAt(nearer);
    // The point halfway is tested too, because a curve may pass through its own end again. If a
    // piece over 0 to 10 crosses its start at 4, the point at 2 lies elsewhere and 4 is kept.
    const bool staysAtEnd =
        piece.pointAt(param).isEqualTo(end, tol) && piece.pointAt((param + nearer) / 2.0).isEqualTo(end, tol);
    return staysAtEnd ? nearer : param;
}

} // namespace

XoGeImpCompositeCurve3d::XoGeImpCompositeCurve3d(const XoGeVoidPointerArray& curves, bool explodeInput)
    : XoGeImpCurve3d(XoGeEntityType::CompositeCurve3d) {
    assignPieces(curves, explodeInput);
}

XoGeImpCompositeCurve3d::XoGeImpCompositeCurve3d(const XoGeImpCompositeCurve3d& other)
    : XoGeImpCurve3d(other), m_breakParams(other.m_breakParams), m_interval(other.m_interval) {
    // Each copy is released to its link, so the new composite keeps it alive. The breaks are taken
    // over unmeasured, which keeps the copied interval valid.
    for (const XoGeImpCurve3d* piece : other.m_pieces)
        addPiece(piece->copyForHandle(this), true);

    // An arc that is no piece is the base of a trimmed one, which the copy of that piece shares.
    XoGeVoidPointerArray arcs;
    other.getInvalidArcs(arcs);
    std::ranges::reverse(arcs);
    for (void* entry : arcs) {
        auto* arc = static_cast<XoGeImpCurve3d*>(entry);
        // An arc that is a piece of the other composite is replaced by the copy at the same index;
        // otherwise the link would mark a curve outside this chain.
        const auto original = std::ranges::find(other.m_pieces, arc);
        link(original != other.m_pieces.end() ? m_pieces[original - other.m_pieces.begin()] : arc,
             XoGeAssoc::invalidArc);
    }
}

void XoGeImpCompositeCurve3d::addPiece(XoGeImpCurve3d* curve, bool release) {
    m_pieces.push_back(curve);
    // The link has to exist before the release, or a new curve would count as unreferenced and be
    // deleted at once.
    link(curve, XoGeAssoc::compositePiece);
    if (release)
        deleteIfUnreferenced(curve);
}

std::vector<int> XoGeImpCompositeCurve3d::assignPieces(const XoGeVoidPointerArray& curves, bool explodeInput) {
    std::vector<int> firstPieces;
    XoGeVoidPointerArray parts;
    XoGeIntArray isNew;
    for (void* entry : curves) {
        auto* curve = static_cast<XoGeImpCurve3d*>(entry);
        // Noted before the curve can be skipped, so that one without pieces gets an empty stretch.
        // Two pieces, a collapsed curve and one more piece give 0, 2, 2, 3.
        firstPieces.push_back(pieceCount());
        if (hasCollapsedToPoint(*curve))
            continue;
        // A curve that does not break up is chained itself and not released, as it belongs to the
        // caller.
        if (!explodeInput || !curve->breakIntoPieces(parts, isNew, nullptr)) {
            addPiece(curve, false);
            continue;
        }
        // Parts made by the break-up have no other owner and are released to their links; the rest
        // are merely shared.
        for (int i = 0; i < parts.length(); ++i)
            addPiece(static_cast<XoGeImpCurve3d*>(parts[i]), isNew[i] != 0);
        // Breaking up a composite yields its pieces but not the role of its invalid arcs, so the
        // links are repeated here. `parts` can be reused, since its pieces are already chained.
        if (const auto* composite = asCompositeCurve(curve)) {
            composite->getInvalidArcs(parts);
            for (void* arc : parts)
                link(static_cast<XoGeImpCurve3d*>(arc), XoGeAssoc::invalidArc);
        }
    }
    firstPieces.push_back(pieceCount());

    if (m_pieces.empty() && !curves.isEmpty()) {
        XoGePoint3d start;
        XoGePoint3d end;
        static_cast<XoGeImpCurve3d*>(curves[0])->getStartPoint(start);
        static_cast<XoGeImpCurve3d*>(curves[0])->getEndPoint(end);
        addPiece(makeSegmentFor(*this, start, start == end ? start + XoGeVector3d::xAxis : end), true);
    }
    // Without any curves there is the single break 0, and the interval becomes 0 to 0.
    measureBreaks();
    m_interval.set(m_breakParams.first(), m_breakParams.last());
    return firstPieces;
}

// Leaves one break more than there are pieces, in ascending order: lengths 3 and 5 give 0, 3, 8. A
// lone piece lends its own bounds, so global and local parameter agree and nothing is measured.
// Call it whenever pieces have changed length.
void XoGeImpCompositeCurve3d::measureBreaks() {
    m_breakParams.clear();
    if (pieceCount() == 1) {
        m_breakParams.append(piece(0)->interval().lower());
        m_breakParams.append(piece(0)->interval().upper());
        return;
    }
    m_breakParams.append(0.0);
    for (const XoGeImpCurve3d* curve : m_pieces) {
        const XoGeRange whole = curve->interval();
        m_breakParams.append(m_breakParams.last() + curve->length(whole.lower(), whole.upper(), breakPrecision));
    }
}

void XoGeImpCompositeCurve3d::getInvalidArcs(XoGeVoidPointerArray& arcs) const {
    arcs.clear();
    for (auto* link = findLink(XoGeAssoc::invalidArc); link; link = findNextLink(link, XoGeAssoc::invalidArc))
        arcs.append(static_cast<XoGeImpCurve3d*>(link->objectB()));
}

double XoGeImpCompositeCurve3d::pieceAtParam(double param, int& index, double& scale) const {
    index = pieceIndexAt(m_breakParams, param);
    double local = 0.0;
    localParam(param, index, scale, local);
    return local;
}

// A piece with its own interval 0 to 1 on the stretch 3 to 8 has scale 0.2, and the global
// parameter 4 gives 0.2 on it. At the ends of the stretch `lerp` returns the piece's bounds
// exactly. A stretch without length gives the lower bound and scale 1.
void XoGeImpCompositeCurve3d::localParam(double param, int index, double& scale, double& local) const {
    const XoGeRange whole = piece(index)->interval();
    const double from = m_breakParams[index];
    const double to = m_breakParams[index + 1];
    scale = from == to ? 1.0 : (whole.upper() - whole.lower()) / (to - from);
    local = std::lerp(whole.lower(), whole.upper(), fractionOf(param, from, to));
}

// The inverse of `localParam`: 0.2 on that same piece leads back to 4.
double XoGeImpCompositeCurve3d::globalParam(double local, int index) const {
    const XoGeRange whole = piece(index)->interval();
    return std::lerp(m_breakParams[index], m_breakParams[index + 1], fractionOf(local, whole.lower(), whole.upper()));
}

// Elsewhere the chain is continuous, so a parameter that is right but for rounding names its point.
double XoGeImpCompositeCurve3d::paramOfPoint(double param, const XoGePoint3d& point, const XoGeTolerance& tol) const {
    if (pieceCount() < 2 || pointAt(param).isEqualTo(point, tol))
        return param;
    // There is at least one inner break here, because chains of fewer than two pieces have
    // returned above.
    const double* joint = std::ranges::min_element(m_breakParams.begin() + 1, m_breakParams.end() - 1, {},
                                                   [param](double each) { return std::abs(each - param); });
    // The joint itself names the end of the earlier piece, and the next larger double is the first
    // parameter that `pieceIndexAt` assigns to the later one.
    for (const double candidate : {*joint, std::nextafter(*joint, HUGE_VAL)})
        if (pointAt(candidate).isEqualTo(point, tol))
            return candidate;
    return param;
}

std::vector<XoGeImpCompositeCurve3d::PieceRange>
XoGeImpCompositeCurve3d::piecesInRange(const XoGeRange& range, const XoGeTolerance& tol) const {
    std::vector<PieceRange> covered;
    if (m_pieces.empty())
        return covered;
    int first = 0;
    int last = 0;
    double scale = 0.0;
    const double from = pieceAtParam(range.lowerOr(m_breakParams.first()), first, scale);
    const double to = pieceAtParam(range.upperOr(m_breakParams.last()), last, scale);

    // Pieces between the first and the last are covered whole. When the range starts on a later
    // piece than it ends, the loop does not run and the result is empty.
    for (int index = first; index <= last; ++index) {
        const XoGeRange whole = piece(index)->interval();
        // Snapping keeps rounding from leaving a sliver of a piece next to a joint.
        const double lower = index == first ? snapToBound(*piece(index), from, tol) : whole.lower();
        const double upper = index == last ? snapToBound(*piece(index), to, tol) : whole.upper();
        // With breaks 0, 3, 8, the range 3 to 8 starts at the end of piece 0, which is dropped
        // here. A range without length inside a piece is kept.
        const bool onlyTouches = lower == upper && (lower == whole.lower() || upper == whole.upper());
        if (lower <= upper && !onlyTouches)
            covered.push_back({index, {lower, upper}});
    }
    return covered;
}

std::vector<XoGeImpCompositeCurve3d::PieceRange>
XoGeImpCompositeCurve3d::piecesTouching(const XoGeRange& range, const XoGeTolerance& tol) const {
    std::vector<PieceRange> covered = piecesInRange(range, tol);
    // A range that is just a joint has lost its piece to the touching rule; `pieceAtParam` gives
    // it the earlier one.
    if (covered.empty() && !m_pieces.empty()) {
        int index = 0;
        double scale = 0.0;
        const double local = pieceAtParam(range.bound(), index, scale);
        covered.push_back({index, {local, local}});
    }
    return covered;
}

XoGePoint3d XoGeImpCompositeCurve3d::pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const {
    XoGeCurveJet jet;
    if (!m_pieces.empty()) {
        int index = 0;
        double scale = 0.0;
        const double local = pieceAtParam(param, index, scale);
        // The order is capped because the jet holds a fixed number of derivatives. `derivatives`
        // first serves as the buffer for the piece's own values and is overwritten at the end.
        jet.point = piece(index)->pointAt(local, std::min(numDeriv, XoGePointEvalCache::highestOrder), derivatives);
        std::ranges::copy(derivatives, jet.derivatives.begin());
        // The piece differentiates by its own parameter; as that is linear in the global one, the
        // constant scale is enough to convert the derivatives.
        jet.rescale(scale);
    }
    return jet.writeTo(numDeriv, derivatives);
}

void XoGeImpCompositeCurve3d::evaluate(int numDeriv, XoGePointEvalCache& cache, bool) const {
    XoGeCurveJet jet;
    if (!m_pieces.empty()) {
        // The scratch is empty on the first evaluation with this cache and is found again on later
        // ones.
        auto* data = cache.scratch<XoGeCompCrvEvalData>();
        if (!data)
            data = &cache.makeScratch<XoGeCompCrvEvalData>(this, *this);
        int index = 0;
        double scale = 0.0;
        const double local = pieceAtParam(cache.parameter(), index, scale);
        jet = XoGeCurveJet::of(data->pieceEvaluator(index), local, numDeriv);
        jet.rescale(scale);
    }
    jet.writeTo(numDeriv, cache);
}

void XoGeImpCompositeCurve3d::appendCorners(double lower, double upper, XoGeDoubleArray& corners) const {
    for (const auto& [index, range] : piecesInRange({lower, upper}, XoGeTolerance::standard)) {
        const XoGeDoubleArray stops = piece(index)->stopsBetween(range.lower(), range.upper());
        // Starts at 1 to pass over the start of the stretch, so a joint comes once, from the piece
        // before it. If two pieces have no stops but their bounds and the breaks are 0, 3, 8, the
        // range 0 to 8 gives 3 alone: the strict comparison drops 8.
        for (int i = 1; i < stops.length(); ++i)
            if (const double corner = globalParam(stops[i], index); lower < corner && corner < upper)
                corners.append(corner);
    }
}

bool XoGeImpCompositeCurve3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::CompositeCurve3d) ||
           XoGeImpCurve3d::belongsToKind(kind, useStoredCode);
}

XoGeImpCompositeCurve3d* XoGeImpCompositeCurve3d::copyForHandle(const void* owner) const {
    return XoGeMake<XoGeImpCompositeCurve3d>(owner, *this).release();
}

XoGeImpCompositeCurve3d* XoGeImpCompositeCurve3d::copy() const {
    return new XoGeImpCompositeCurve3d(*this);
}

void* XoGeImpCompositeCurve3d::createExternalEntity() const {
    return createExternalCurve(*this);
}

bool XoGeImpCompositeCurve3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    // Comparing the stored types first is what permits the cast below.
    if (other->type(true) != storedType())
        return false;
    const auto& composite = static_cast<const XoGeImpCompositeCurve3d&>(*other);
    // The intervals must match exactly; the tolerance applies to the pieces, which are compared in
    // chain order.
    return m_interval == composite.m_interval &&
           std::ranges::equal(m_pieces, composite.m_pieces, [&tol](const XoGeImpCurve3d* a, const XoGeImpCurve3d* b) {
               return a->isEqualTo(b, tol);
           });
}

XoGeImpEntity3d& XoGeImpCompositeCurve3d::transformBy(const XoGeMatrix3d& matrix) {
    for (XoGeImpCurve3d* curve : distinctCurves(m_pieces))
        curve->transformBy(matrix);
    // Equal lengths leave breaks and interval valid, so dependants need to hear of the
    // transformation alone. Without pieces there are no stretches to map.
    if (m_pieces.empty() || keepsLengths(matrix)) {
        notifyTransformed(matrix);
        return *this;
    }

    // The old breaks are needed to find where the interval's bounds lay. If 0, 3, 8 becomes 0, 6,
    // 16, the bound 4 lies at 0.2 of piece 1 and moves to 8. Going piece by piece matters because
    // an uneven scale stretches them differently.
    const XoGeDoubleArray oldBreaks = m_breakParams;
    measureBreaks();
    m_interval = mappedRange(m_interval, [&](double param) {
        const int i = pieceIndexAt(oldBreaks, param);
        return std::lerp(m_breakParams[i], m_breakParams[i + 1], fractionOf(param, oldBreaks[i], oldBreaks[i + 1]));
    });
    // Sent once breaks and interval are up to date, so that dependants reading the composite meet
    // its new state.
    notifyTransformed(matrix);
    notifyModified(); // what dependants have stored by parameter no longer holds
    return *this;
}

void XoGeImpCompositeCurve3d::getInterval(XoGeRange& interval, bool, bool) const {
    interval = m_interval;
}

void XoGeImpCompositeCurve3d::resetInterval() {
    setInterval({m_breakParams.first(), m_breakParams.last()}, true);
}

void XoGeImpCompositeCurve3d::setInterval(const XoGeRange& interval, bool notify) {
    // Taken as given, without clamping to the breaks.
    m_interval = interval;
    if (notify)
        notifyBoundsChanged();
}

void XoGeImpCompositeCurve3d::reverseDirection() {
    // Mirroring about the middle keeps both ends of the parameter range. Breaks 0, 3, 8 become 0,
    // 5, 8, and the interval 1 to 4 becomes 4 to 7.
    const double sum = m_breakParams.first() + m_breakParams.last();
    m_interval = mirroredRange(m_interval, sum);
    std::ranges::reverse(m_pieces);
    // Reversed as well as subtracted, since the search in `pieceIndexAt` relies on ascending
    // breaks.
    std::ranges::reverse(m_breakParams);
    for (double& param : m_breakParams)
        param = sum - param;
    for (XoGeImpCurve3d* curve : distinctCurves(m_pieces))
        curve->reverseDirection();
    notifyModified();
}

void XoGeImpCompositeCurve3d::splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const {
    splitByInterval(*this, param, piece1, piece2);
}
