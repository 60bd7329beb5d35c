/*
 * Appends whole buffers to a point set built by hand. Points go in unchecked, while the attribute
 * buffers pass through one shared length check that also sets their answer, so the points have to
 * come first.
 */
#include <vistrane/access/point_cloud_data.h>

namespace Calvenor::Vistrane::Engine {

namespace {

template <class T>
void appendAll(VqBuffer<T>& buffer, const VqBuffer<T>& values) {
    // A buffer appended to itself is copied first, so that the source stays unchanged while the
    // target grows.
    if (&buffer == &values)
        buffer.append(VqBuffer<T>(values));
    else
        buffer.append(values);
}

} // namespace

template <class T>
void GenericPointCloudData::appendForEveryPoint(VqBuffer<T>& buffer, HasResult& answer, const VqBuffer<T>& values) {
    // The comparison is with all points held now: 3 normals for 4 points change neither the buffer
    // nor the answer.
    if (values.size() != m_points.size())
        return;
    appendAll(buffer, values);
    answer = HasResult::All;
}

void GenericPointCloudData::appendPoints(const VqBuffer<VqVector3d>& points) {
    appendAll(m_points, points);
}

void GenericPointCloudData::appendNormals(const VqBuffer<VqVector3d>& normals) {
    appendForEveryPoint(m_normals, m_has.normal, normals);
}

void GenericPointCloudData::appendLidarClassifications(const VqBuffer<unsigned char>& lidarClasses) {
    appendForEveryPoint(m_lidarClasses, m_has.lidarClassification, lidarClasses);
}

void GenericPointCloudData::appendIntensities(const VqBuffer<unsigned char>& intensities) {
    appendForEveryPoint(m_intensities, m_has.intensity, intensities);
}

void GenericPointCloudData::appendColors(const VqBuffer<VqVector4ub>& colors) {
    appendForEveryPoint(m_colors, m_has.color, colors);
}

} // namespace Calvenor::Vistrane::Engine
