/*
 * Gathers points and their requested attributes in parallel buffers, where one index stands for
 * one point. The constructor settles which attributes the scan can answer, the append calls fill
 * the buffers, and `combineTraversalData` joins two batches. `forEachBuffer` names the delivered
 * buffers for the operations that treat them alike.
 */
#include <vistrane/access/traversal_data.h>

#include <vistrane/access/placement.h>

#include <algorithm>
#include <cstddef>

namespace Calvenor::Vistrane::Engine {

namespace {

using HasResult = VqIPointCloudData::HasResult;

HasResult allIf(bool condition) {
    return condition ? HasResult::All : HasResult::None;
}

/// At least doubles, so that a host that joins many small batches does not copy its points over and over.
template <class T>
void makeRoom(VqBuffer<T>& buffer, std::size_t count) {
    // With capacity 1000, a need of 1010 reserves 2000 and a need of 5000 reserves 5000. The cap
    // at `maxSize` applies to the doubling alone, so a larger need reaches `reserve` unchanged.
    if (count > buffer.capacity())
        buffer.reserve(std::max(count, std::min<std::size_t>(2 * std::size_t{buffer.capacity()}, buffer.maxSize)));
}

} // namespace

PointCloudTraversalData::PointCloudTraversalData(const VoxelTreeRunTime* scan, RequireType require)
    : m_require(require) {
    m_has.normal = allIf(require.getIfReqNormal() && (!scan || scan->hasNormals()));
    m_has.color = allIf(require.getIfReqColor() && (!scan || scan->hasRGB()));
    m_has.intensity = allIf(require.getIfReqIntensity() && (!scan || scan->hasIntensity()));
    m_has.lidarClassification = allIf(require.getIfReqLidarClassification() && (!scan || scan->isLidarData()));
    m_has.segmentInfo = allIf(require.getIfReqSegment() && (!scan || scan->hasSegmentInfo()));
    m_has.primitiveClassification = allIf(require.getIfReqPrimitiveClassification() && !scan);
}

// Hands over member pointers, not buffers, so one visitor can reach the same attribute in two
// batches. An attribute that the append calls fill must be listed here too, or `reset` and
// `combineTraversalData` would miss it.
template <class Visit>
void PointCloudTraversalData::forEachBuffer(Visit visit) const {
    using Self = PointCloudTraversalData;
    visit(&Self::m_points, VqVector3d());
    if (m_require.getIfReqNormal())
        visit(&Self::m_normals, upwardNormal);
    if (m_require.getIfReqColor())
        visit(&Self::m_colors, VqVector4ub());
    if (m_require.getIfReqIntensity())
        visit(&Self::m_intensities, std::uint8_t{0});
    if (m_require.getIfReqLidarClassification())
        visit(&Self::m_lidarClasses, std::uint8_t{0});
    if (m_require.getIfReqSegment())
        visit(&Self::m_segmentIds, VoxelContainer::noSegment);
}

template <LoadedPoint Point>
void PointCloudTraversalData::appendPoint(const Point& point, const VqVector3d& blockMin, const VqTransform& transform,
                                          unsigned short segmentId) {
    const BlockPlacement placement(blockMin, transform);
    m_points.append(placement.position(point));
    if (m_require.getIfReqNormal())
        m_normals.append(m_has.normal == HasResult::All ? placement.normal(point) : upwardNormal);
    if (m_require.getIfReqColor())
        m_colors.append(m_has.color == HasResult::All ? point.getRGBA() : VqVector4ub());
    if (m_require.getIfReqIntensity())
        m_intensities.append(m_has.intensity == HasResult::All ? point.getIntensity() : 0);
    if (m_require.getIfReqSegment())
        m_segmentIds.append(segmentId);
}

void PointCloudTraversalData::appendTerrestialPoint(const VoxelTerrestialPoint* point, const VqVector3d& blockMin,
                                                    const VqTransform& transform, unsigned short segmentId) {
    if (point)
        appendPoint(*point, blockMin, transform, segmentId);
}

void PointCloudTraversalData::appendLidarPoint(const VoxelLidarPoint* point, const VqVector3d& blockMin,
                                               const VqTransform& transform) {
    if (!point)
        return;
    if (m_require.getIfReqLidarClassification()) {
        // This runs before the point itself is added, so the size is the new point's index: after
        // three terrestrial points the list grows to 3 and the class lands at index 3.
        m_lidarClasses.resize(m_points.size()); // Terrestrial points may have come before.
        m_lidarClasses.append(m_has.lidarClassification == HasResult::All ? point->getLidarClassification() : 0);
    }
    appendPoint(*point, blockMin, transform, VoxelContainer::noSegment);
}

void PointCloudTraversalData::reset() {
    forEachBuffer([&](auto buffer, auto) { this->*buffer = {}; });
}

void PointCloudTraversalData::reserve(std::uint64_t count) {
    forEachBuffer([&](auto buffer, auto) { (this->*buffer).reserve(count); });
    // `forEachBuffer` does not cover the primitive classes, so they are reserved separately.
    if (m_require.getIfReqPrimitiveClassification())
        reserveForPrimiveClassification(count);
}

void PointCloudTraversalData::combineTraversalData(const PointCloudTraversalData* other) {
    if (!other)
        return;
    // Growing the own buffers would change the source while it is being read, so joining a batch
    // to itself works from a copy.
    if (other == this) {
        const PointCloudTraversalData copy = *this;
        return combineTraversalData(&copy);
    }

    const std::size_t ownCount = m_points.size();
    const std::size_t total = ownCount + other->m_points.size();
    // Room is made in all delivered buffers before entries are added to one, so running out of
    // memory here adds nothing.
    forEachBuffer([&](auto buffer, auto) { makeRoom(this->*buffer, total); });
    // The first resize fills gaps before the join, the last one those after it. If 3 own points
    // lack classes and 2 others have them, the list goes to 3 and then 5; if the others lack them,
    // two zeros close it.
    forEachBuffer([&](auto buffer, auto standIn) {
        (this->*buffer).resize(ownCount, standIn);
        (this->*buffer).append(other->*buffer);
        (this->*buffer).resize(total, standIn);
    });

    for (const auto answer : {&AttributeAnswers::normal, &AttributeAnswers::color, &AttributeAnswers::intensity,
                              &AttributeAnswers::lidarClassification, &AttributeAnswers::segmentInfo})
        if (m_has.*answer != other->m_has.*answer)
            m_has.*answer = HasResult::Some;
}

} // namespace Calvenor::Vistrane::Engine
