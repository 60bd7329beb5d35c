/*
 * Samples curves and bounds them with blocks. samplePoints halves a parameter range until the
 * curve keeps to its chords, while getChordSamples reads its samples off a polyline built for the
 * purpose. boundingBlock looks for a fitted block among those linked to the curve, fits and links
 * one if there is none, and then shapes the copy it hands out; getWholeBoundBlock goes through it
 * unless the curve is a mere point. The linked blocks are the raw fits, matched by range and
 * dimension.
 */
#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/aug_polyline.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/sample_data.h>

#include <cmath>

namespace {

/// Collects the samples of a curve in ascending order.
struct ChordSampler {
    // The recursion starts at level 1, so at most 2^20 - 1 samples fall between the two ends.
    static constexpr int deepestLevel = 20;
    static constexpr double shortestStep = 1e-9;

    void record(double t) {
        const XoGeCurveJet jet = XoGeCurveJet::of(onCurve, t, numDeriv);
        output.append(jet.point, t, jet.derivatives[0], jet.derivatives[1]);
    }

    /// Two probes beside the middle catch a curve that crosses its chord there.
    bool straysFromChord(double t0, double t1) {
        constexpr double offCentre = 0.31026371807130004;
        const XoGePoint3d start = onCurve.pointAt(t0);
        const XoGeVector3d chord = onCurve.pointAt(t1) - start;
        // Points are compared at equal fractions of parameter and chord, so uneven speed counts as
        // straying too: on a unit line run as t squared, the middle is at 0.25 and not at 0.5.
        // With a tolerance of 0 even a perfect match strays, and the splitting runs to its limits.
        for (const double fraction : {0.5, offCentre, 1.0 - offCentre})
            if (onCurve.pointAt(t0 + fraction * (t1 - t0)).distanceTo(start + chord * fraction) >= approxEps)
                return true;
        return false;
    }

    /// Records the samples that lie strictly between the two parameters.
    void subdivideSamples(double t0, double t1, int level) {
        // A range that does not ascend has a step of zero or less and ends here too.
        if (level > deepestLevel || t1 - t0 < shortestStep || !straysFromChord(t0, t1))
            return;
        const double middle = (t0 + t1) / 2.0;
        // Left half, middle, right half: this order keeps the samples ascending.
        subdivideSamples(t0, middle, level + 1);
        record(middle);
        subdivideSamples(middle, t1, level + 1);
    }

    XoGeImpPointOnCurve3d& onCurve;
    double approxEps;
    int numDeriv;
    XoGeSampleOutput output;
};

int highestOrderWanted(const XoGeVector3dArray* firstDerivs, const XoGeVector3dArray* secondDerivs) {
    if (secondDerivs)
        return 2;
    return firstDerivs ? 1 : 0;
}

/// False for a curve that is not a number.
bool fitBlock(const XoGeImpCurve3d* curve, const XoGeRange& range, int dimension, XoGeImpBoundBlock3d& block) {
    constexpr double farParameter = 1e12;
    XoGeImpPointOnCurve3d onCurve(curve);
    if (std::isnan(onCurve.point3d().toVector().squaredLength()))
        return false;

    XoGeCurveSampleData* made = nullptr;
    getCurveSampleData(onCurve, range.closedAt(farParameter), dimension, made, XoGeMatrix3d::identity, 0.0);
    const XoGeOwned<XoGeCurveSampleData> data(made);
    // A copy, so that the fit leaves the tree's own root as it is.
    XoGeSampleNodeData whole = *data->tree().root();
    fitNodeRegion(onCurve, dimension, data->samples(), whole, 0.0);
    // Without a region the block keeps its old value and the caller gets false.
    if (whole.hasRegion)
        block.setFromRecord(whole.region);
    return whole.hasRegion;
}

} // namespace

void XoGeImpCurve3d::samplePoints(double fromParam, double toParam, double approxEps, XoGeImpPointOnCurve3d& scratch,
                                  XoGePoint3dArray& points, XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                                  XoGeVector3dArray* secondDerivs) const {
    ChordSampler sampler{scratch.setCurve(this), approxEps, highestOrderWanted(firstDerivs, secondDerivs),
                         XoGeSampleOutput(points, params, firstDerivs, secondDerivs)};
    // The recursion leaves out both ends, so they are recorded around it; even an empty range
    // gives two samples.
    sampler.record(fromParam);
    sampler.subdivideSamples(fromParam, toParam, 1);
    sampler.record(toParam);
}

void XoGeImpCurve3d::getChordSamples(double lower, double upper, double chordEps, XoGePoint3dArray& points,
                                     XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                                     XoGeVector3dArray* secondDerivs) const {
    const XoGeImpAugPolyline3d polyline(this, lower, upper, chordEps, highestOrderWanted(firstDerivs, secondDerivs));
    polyline.copyVerticesTo(points);
    params.clear();
    for (int index = 0; index < polyline.knotCount(); ++index)
        params.append(polyline.knotValue(index));
    if (firstDerivs)
        polyline.copyFirstDerivativesTo(*firstDerivs);
    if (secondDerivs)
        polyline.copySecondDerivativesTo(*secondDerivs);
}

XoGeImpBoundBlock3d& XoGeImpCurve3d::boundingBlock(XoGeImpBoundBlock3d& block, int dimension, const XoGeRange* range,
                                                   bool keepOriented) const {
    constexpr XoGePoint3d farCornerOfUnknown(1e7, 1e7, 1e7);
    const XoGeRange covered = range ? *range : interval();
    XoGeImpBoundBlock3d found;
    if (!findCachedBoundBlock(this, covered, dimension, found)) {
        // This block is returned without a margin and is not cached, so the next call tries the
        // fit again.
        if (!fitBlock(this, covered, dimension, found))
            return block.set(XoGePoint3d::origin, farCornerOfUnknown);
        // Cached before the boxing and the margin, so that one entry serves both settings of
        // keepOriented and the margin is not added twice.
        cacheBoundBlock(this, found, covered, dimension);
    }
    if (!keepOriented)
        found.setToBox();
    return block = found.swell(blockMargin);
}

XoGeImpBoundBlock3d& XoGeImpCurve3d::getWholeBoundBlock(XoGeImpBoundBlock3d& block, int dimension,
                                                        bool keepOriented) const {
    const XoGeRange whole = interval();
    // A curve that has collapsed to a line can reach beyond its ends, so only a point is taken by them.
    if (!hasCollapsedToPoint(*this))
        return boundingBlock(block, dimension, &whole, keepOriented);
    // This way round the cache, the block gets no margin either.
    return block.set(pointAt(whole.lowerOr(whole.bound())), pointAt(whole.bound()));
}

bool findCachedBoundBlock(const XoGeImpCurve3d* curve, const XoGeRange& range, int dimension,
                          XoGeImpBoundBlock3d& block) {
    for (const XoGeAssocLink* link = curve->findLink(XoGeAssoc::intervalBoundBlock); link;
         link = curve->findNextLink(link, XoGeAssoc::intervalBoundBlock)) {
        const auto& cached = static_cast<const XoGeIntervalBoundBlock&>(*link->objectB());
        // A block for a wider range is passed over as well, since it could be larger than this
        // range needs.
        if (cached.dimension() == dimension && cached.getInterval() == range) {
            block = cached.boundingBlock();
            return true;
        }
    }
    return false;
}

// Adds a link without looking for an equal one, so it belongs after a failed search.
void cacheBoundBlock(const XoGeImpCurve3d* curve, const XoGeImpBoundBlock3d& block, const XoGeRange& range,
                     int dimension) {
    curve->link(XoGeMake<XoGeIntervalBoundBlock>(curve, block, range, dimension).get(), XoGeAssoc::intervalBoundBlock);
}
