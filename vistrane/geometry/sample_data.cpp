/*
 * Turns a curve into evenly spaced samples of points and tangents, and refines them on demand for
 * numeric algorithms. getCurveSampleData() supplies a sample set whose constructor samples the
 * range of the tree's root; prepareNode() then gives the node at the cursor its region and cone,
 * and fitNodeRegion() calls sampleCurve() to halve the gaps where the fit needs it. Nodes refer by
 * index to one shared list. Records hold no parameter, so parameters are worked out from positions
 * in a run, which must stay evenly spaced.
 */
#include <vistrane/geometry/curves/curve.h>
#include <vistrane/geometry/sample_data.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int initialGaps = 8;
constexpr int fewestSamplesToFit = 5;
constexpr double finestStep = 1e-16;
constexpr double searchMargin = 1e-7;
constexpr double unboundedLineReach = 1e6;
/// Whether sample data outlives its query. Kept samples would spare later queries work, but hold memory for each range.
constexpr bool keepSamplesBesideCurve = false;

/// At a cusp the second derivative gives the direction; failing that, any direction must do.
XoGeVector3d tangentAt(XoGeImpPointOnCurve3d& onCurve, double param) {
    XoGeVector3d tangent = onCurve.derivAt(1, param);
    if (tangent.isNearZero())
        tangent = onCurve.deriv(2);
    return tangent.isNearZero() ? XoGeVector3d::xAxis : tangent;
}

void insertSample(XoGeImpPointOnCurve3d& onCurve, double param, int dimension, XoGeSampleList& samples,
                  NmVector& record) {
    // This call comes first because it moves the point to `param`, where point3d() then reads the
    // position.
    const XoGeVector3d tangent = tangentAt(onCurve, param);
    const XoGePoint3d point = onCurve.point3d();
    for (int i = 0; i < dimension; ++i) {
        record[i] = point[i];
        record[dimension + i] = tangent[i];
    }
    samples.insertAfterCursor(record);
}

XoGeCurveSampleData* linkedSampleData(const XoGeImpCurve3d& curve, const XoGeRange& range) {
    for (auto* link = curve.findLink(XoGeAssoc::sampleData); link;
         link = curve.findNextLink(link, XoGeAssoc::sampleData)) {
        auto* data = static_cast<XoGeCurveSampleData*>(link->objectB());
        if (data->tree().root()->range == range)
            return data;
    }
    return nullptr;
}

} // namespace

void sampleCurve(XoGeImpPointOnCurve3d& onCurve, double from, double to, int dimension, XoGeSampleList& samples,
                 int& first, int& last, int& mid) {
    NmVector record(2 * dimension);
    if (samples.count() == 0) {
        samples.reset(record.length());
        for (int k = 0; k <= initialGaps; ++k)
            insertSample(onCurve, std::lerp(from, to, double(k) / initialGaps), dimension, samples, record);
        first = 0;
        mid = initialGaps / 2;
        last = samples.tail();
        return;
    }

    // Nine samples over [0, 8] have 8 gaps and step 1, so new ones go in at 0.5, 1.5 and so on up
    // to 7.5, and the run grows to 17. All land between `first` and `last`, which remain its ends.
    const int gaps = samples.countBetween(first, last) - 1;
    const double step = (to - from) / gaps;
    // Returning without a new sample makes refine() in fitNodeRegion() answer false, which ends
    // its loop.
    if (std::abs(step) < finestStep)
        return;
    samples.setCursor(first);
    for (int gap = 0; gap < gaps; ++gap) {
        insertSample(onCurve, from + (gap + 0.5) * step, dimension, samples, record);
        samples.advance();
    }
    mid = samples.middleOf(first, last);
}

void fitNodeRegion(XoGeImpPointOnCurve3d& onCurve, int dimension, XoGeSampleList& samples, XoGeSampleNodeData& node,
                   double margin) {
    const double from = node.range.lower();
    const double to = node.range.upper();
    int count = samples.countBetween(node.firstSample, node.lastSample);
    // Answers whether the run grew: std::exchange() returns the old count while storing the new
    // one, so a run of 3 that becomes 5 gives 5 > 3.
    const auto refine = [&] {
        sampleCurve(onCurve, from, to, dimension, samples, node.firstSample, node.lastSample, node.midSample);
        const int before = std::exchange(count, samples.countBetween(node.firstSample, node.lastSample));
        return count > before;
    };

    if (count < fewestSamplesToFit)
        refine();
    // The step follows the present count: over [0, 1] it is 0.25 with 5 samples and 0.125 with 9.
    // The limit on the count keeps a curve that never gets a region from being refined forever.
    do {
        const double step = (to - from) / std::max(count - 1, 1);
        node.hasRegion =
            NmZonotope::fitToSamples(samples, dimension, node.firstSample, node.lastSample, step, node.region, margin);
    } while (!node.hasRegion && count <= NmZonotope::denseRunLength && refine());

    // A run that was fitted without refinement has not been through sampleCurve() here, so its
    // middle may still be unset.
    if (node.midSample == XoGeSampleList::none)
        node.midSample = samples.middleOf(node.firstSample, node.lastSample);
}

void prepareNode(XoGeImpPointOnCurve3d& onCurve, int dimension, XoGeSampleList& samples, XoGeSampleTree& tree) {
    XoGeSampleNode& node = *tree.cursorNode();
    if (node.hasRegion)
        return;
    fitNodeRegion(onCurve, dimension, samples, node, searchMargin);
    // The cone comes after the fit so that it is built from the refined run.
    node.hasCone = buildTangentCone(samples, dimension, node.firstSample, node.lastSample, node.cone);
}

void getCurveSampleData(XoGeImpPointOnCurve3d& onCurve, const XoGeRange& range, int dimension,
                        XoGeCurveSampleData*& data, const XoGeMatrix3d& projection, double planeZ) {
    const XoGeImpCurve3d& curve = *onCurve.curve();
    data = linkedSampleData(curve, range);
    if (data) {
        data->tree().resetCursor();
        // Samples in dimension 2 depend on the projection, so zero tolerances are used to compare
        // it.
        if (dimension != data->dimension() || (dimension == 2 && !projection.isEqualTo(data->projection(), {0.0, 0.0})))
            data->reproject(projection, planeZ, dimension);
        return;
    }

    XoGeSampleNodeData root;
    root.range = range;
    // A line with both sides open is sampled over [-1e6, 1e6], at a first step of 250000. Any
    // other curve needs a range with both bounds.
    if (curve.belongsToKind(XoGeEntityType::LinearEnt3d, false))
        root.range.set(range.lowerOr(-unboundedLineReach), range.upperOr(unboundedLineReach));
    data = XoGeMake<XoGeCurveSampleData>(&onCurve, root, dimension, onCurve, projection, planeZ).release();
    if constexpr (keepSamplesBesideCurve) {
        curve.link(data, XoGeAssoc::sampleData);
        XoGeImpObject::deleteIfUnreferenced(data);
    }
}

XoGeCurveSampleData::XoGeCurveSampleData(const XoGeSampleNodeData& root, int dimension, XoGeImpPointOnCurve3d& onCurve,
                                         const XoGeMatrix3d& projection, double planeZ)
    : m_projection(projection), m_tree(root), m_planeZ(planeZ), m_dimension(dimension) {
    XoGeSampleNode& node = *m_tree.root();
    sampleCurve(onCurve, node.range.lower(), node.range.upper(), dimension, m_samples, node.firstSample,
                node.lastSample, node.midSample);
}

void XoGeCurveSampleData::reproject(const XoGeMatrix3d& newProjection, double newPlaneZ, int newDimension) {
    // The inverse leads back to the curve's own frame, and the new projection leads on from there.
    const XoGeMatrix3d change = newProjection * m_projection.inverse();
    // The z left out in dimension 2 returns through the offset: if `change` is the identity and
    // the old plane lies at 5, (1, 2) becomes (1, 2, 5) in dimension 3.
    const XoGePoint3d newOrigin = change * XoGePoint3d(0.0, 0.0, m_dimension == 2 ? m_planeZ : 0.0);

    NmMatrix linear(newDimension, m_dimension);
    NmMatrix onRecords(2 * newDimension, 2 * m_dimension);
    NmVector offset(2 * newDimension); // tangents do not move
    for (int i = 0; i < newDimension; ++i) {
        offset[i] = newOrigin[i];
        for (int j = 0; j < m_dimension; ++j)
            linear(i, j) = onRecords(i, j) = onRecords(newDimension + i, m_dimension + j) = change(i, j);
    }
    m_tree.transformBy(linear, offset);
    m_samples.transformRecords(onRecords);
    m_samples.translateRecords(offset);

    // The steps above still need the old plane and dimension, so these fields change last.
    m_projection = newProjection;
    m_planeZ = newPlaneZ;
    m_dimension = newDimension;
}

bool XoGeCurveSampleData::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::CurveSampleData || XoGeImpObject::belongsToKind(kind, useStoredCode);
}

// The object must live on the heap, and nothing may touch it after this call.
void XoGeCurveSampleData::onModified(const XoGeAssocLink&) {
    delete this;
}

void XoGeCurveSampleData::onTransformed(const XoGeAssocLink&, const XoGeMatrix3d& matrix) {
    // The samples move into the frame of the transformed curve itself, where a tilted plane needs all three dimensions.
    const XoGeMatrix3d change = matrix * m_projection.inverse();
    // These two entries are what x and y add to the new z. If both are exactly 0, the plane keeps
    // a single z: with an identity projection, a plane at 5 shifted by 2 along z stays in
    // dimension 2 at 7.
    const bool staysLevel = m_dimension == 2 && change(2, 0) == 0.0 && change(2, 1) == 0.0;
    reproject(matrix, staysLevel ? (change * XoGePoint3d(0.0, 0.0, m_planeZ)).z : m_planeZ, staysLevel ? 2 : 3);
    // reproject() has stored `matrix`, which starts from the curve before its change. Seen from
    // the transformed curve, the samples carry no projection.
    m_projection.setToIdentity();
}
