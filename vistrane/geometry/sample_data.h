#pragma once

// The samples on which the numeric curve algorithms work. A record holds a point and then its tangent, each with as
// many coordinates as the dimension, 2 or 3. The curve is seen through a bound point, and so under that point's
// transform; the functions leave the point at some other parameter.

#include <vistrane/geometry/matrix.h>
#include <vistrane/geometry/object.h>
#include <vistrane/geometry/sample_tree.h>

class XoGeImpPointOnCurve3d;

/// The samples and the sample tree of one curve over one range. Linked to its curve, it follows the curve's
/// transformations and deletes itself at any other change.
class XoGeCurveSampleData final : public XoGeImpObject {
public:
    /// Samples the range of `root`. `projection` is the transform that `onCurve` already carries; in dimension 2,
    /// `planeZ` is the z coordinate that the samples leave out.
    XoGeCurveSampleData(const XoGeSampleNodeData& root, int dimension, XoGeImpPointOnCurve3d& onCurve,
                        const XoGeMatrix3d& projection, double planeZ);

    XoGeSampleList& samples() { return m_samples; }
    XoGeSampleTree& tree() { return m_tree; }
    const XoGeMatrix3d& projection() const { return m_projection; }
    double planeZ() const { return m_planeZ; }
    int dimension() const { return m_dimension; }
    /// These three relabel the samples without changing them.
    void setProjection(const XoGeMatrix3d& projection) { m_projection = projection; }
    void setPlaneZ(double planeZ) { m_planeZ = planeZ; }
    void setDimension(int dimension) { m_dimension = dimension; }

    /// Carries the samples, regions and cones over into another frame and dimension.
    void reproject(const XoGeMatrix3d& newProjection, double newPlaneZ, int newDimension);

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool) const override { return XoGeEntityType::CurveSampleData; }
    /// Null: samples are never copied.
    XoGeImpObject* copyForHandle(const void*) const override { return nullptr; }
    XoGeImpObject* copy() const override { return nullptr; }
    void onModified(const XoGeAssocLink& link) override;
    void onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d& matrix) override;

private:
    XoGeMatrix3d m_projection;
    XoGeSampleList m_samples;
    XoGeSampleTree m_tree;
    double m_planeZ;
    int m_dimension;
};

/// Fills an empty list with nine evenly spaced samples of [from, to] and writes the three indices. Otherwise `first` to
/// `last` is an evenly spaced run over [from, to]: every gap of it gets a sample in its middle, and `mid` is updated.
void sampleCurve(XoGeImpPointOnCurve3d& onCurve, double from, double to, int dimension, XoGeSampleList& samples,
                 int& first, int& last, int& mid);

/// The sample data of the point's curve over the range, with its cursor at the root: that which is linked to the curve,
/// or else new. An unbounded side of a line is sampled up to the parameter +-1e6. The caller releases the data with
/// `deleteIfUnreferenced`.
void getCurveSampleData(XoGeImpPointOnCurve3d& onCurve, const XoGeRange& range, int dimension,
                        XoGeCurveSampleData*& data, const XoGeMatrix3d& projection, double planeZ);

/// Gives a node its region, grown by the fraction `margin`, and its middle sample, refining its run as far as that
/// needs. For a curve that is not a number `hasRegion` stays false, and the empty region is disjoint from all others.
void fitNodeRegion(XoGeImpPointOnCurve3d& onCurve, int dimension, XoGeSampleList& samples, XoGeSampleNodeData& node,
                   double margin);

/// Gives the cursor's node its region, its cone and its middle sample, unless it has them.
void prepareNode(XoGeImpPointOnCurve3d& onCurve, int dimension, XoGeSampleList& samples, XoGeSampleTree& tree);
