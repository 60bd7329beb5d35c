#pragma once

// The objects in which points reach the host. They take no locks, and a copy has buffers of its own.

#include <vistrane/platform/api/point_cloud_data.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// For each attribute, how many of the points have it.
struct AttributeAnswers {
    using HasResult = VqIPointCloudData::HasResult;

    HasResult normal = HasResult::None;
    HasResult lidarClassification = HasResult::None;
    HasResult primitiveClassification = HasResult::None;
    HasResult color = HasResult::None;
    HasResult intensity = HasResult::None;
    HasResult segmentInfo = HasResult::None;
    HasResult timeStamp = HasResult::None;
};

/// Holds the buffers behind the public interface. They are empty at first, and no attribute is there.
class DataHandleBase : public VqIPointCloudData {
public:
    const VqBuffer<VqVector3d>& GetPoints() const override { return m_points; }
    HasResult HasNormal() const override { return m_has.normal; }
    const VqBuffer<VqVector3d>& GetNormals() const override { return m_normals; }
    HasResult HasLidarClassification() const override { return m_has.lidarClassification; }
    const VqBuffer<unsigned char>& GetLidarClassifications() const override { return m_lidarClasses; }
    HasResult HasPrimitiveClassification() const override { return m_has.primitiveClassification; }
    const VqBuffer<unsigned char>& GetPrimitiveClassifications() const override { return m_primitiveClasses; }
    HasResult HasColor() const override { return m_has.color; }
    const VqBuffer<VqVector4ub>& GetColors() const override { return m_colors; }
    HasResult HasIntensity() const override { return m_has.intensity; }
    const VqBuffer<unsigned char>& GetIntensity() const override { return m_intensities; }
    HasResult HasSegmentInfo() const override { return m_has.segmentInfo; }
    const VqBuffer<unsigned short>& GetSegmentInfo() const override { return m_segmentIds; }
    HasResult HasTimeStamp() const override { return m_has.timeStamp; }
    const VqBuffer<double>& GetTimeStamp() const override { return m_timeStamps; }

protected:
    /// Each throws `std::bad_alloc` when there is no room, or when `count` does not fit 32 bits.
    void reserveForPoints(std::uint64_t count) { m_points.reserve(count); }
    void reserveForNormal(std::uint64_t count) { m_normals.reserve(count); }
    void reserveForLidarClassification(std::uint64_t count) { m_lidarClasses.reserve(count); }
    void reserveForPrimiveClassification(std::uint64_t count) { m_primitiveClasses.reserve(count); }
    void reserverForColor(std::uint64_t count) { m_colors.reserve(count); }
    void reserveForIntensity(std::uint64_t count) { m_intensities.reserve(count); }
    void reserveForSegment(std::uint64_t count) { m_segmentIds.reserve(count); }
    void reserveForTimeStamp(std::uint64_t count) { m_timeStamps.reserve(count); }

    AttributeAnswers m_has;
    VqBuffer<VqVector3d> m_points;
    VqBuffer<VqVector3d> m_normals;
    VqBuffer<unsigned char> m_lidarClasses;
    VqBuffer<unsigned char> m_primitiveClasses;
    VqBuffer<VqVector4ub> m_colors;
    VqBuffer<unsigned char> m_intensities;
    VqBuffer<unsigned short> m_segmentIds;
    VqBuffer<double> m_timeStamps;
};

/// The result of a query of the data factory. The buffer of an attribute that no point has is empty.
class EnginePointCloudData : public DataHandleBase {
    friend class PointCloudDataOutputInfo;
};

/// A point set that its producer puts together by hand, the points first and then their attributes.
///
/// Appending a whole buffer of attributes declares that every point has one, and is ignored unless the buffer is as
/// long as the points are. Appending a single attribute checks nothing and declares nothing.
class GenericPointCloudData : public DataHandleBase {
public:
    void appendPoint(const VqVector3d& point) { m_points.append(point); }
    void appendPoints(const VqBuffer<VqVector3d>& points);

    void appendNormal(const VqVector3d& normal) { m_normals.append(normal); }
    void appendNormals(const VqBuffer<VqVector3d>& normals);
    void appendLidarClassification(unsigned char lidarClass) { m_lidarClasses.append(lidarClass); }
    void appendLidarClassifications(const VqBuffer<unsigned char>& lidarClasses);
    void appendIntensity(unsigned char intensity) { m_intensities.append(intensity); }
    void appendIntensities(const VqBuffer<unsigned char>& intensities);
    void appendColor(const VqVector4ub& color) { m_colors.append(color); }
    void appendColors(const VqBuffer<VqVector4ub>& colors);

private:
    template <class T>
    void appendForEveryPoint(VqBuffer<T>& buffer, HasResult& answer, const VqBuffer<T>& values);
};

} // namespace Calvenor::Vistrane::Engine
