#pragma once

#include <vistrane/platform/math/vector.h>
#include <vistrane/platform/memory/buffer.h>

#include <cstdint>

namespace Calvenor::Mirastel::SDK::Interface {

/// A set of points as a host receives it: positions, and a parallel array for each attribute. Entry i of every array
/// belongs to point i. The references stay valid until the object is appended to or destroyed.
class VqIPointCloudData {
public:
    enum class HasResult : std::uint32_t {
        All = 0,  ///< Every point has the attribute.
        Some = 1, ///< Only the points of some scans have it; the others have a stand-in value.
        None = 2, ///< It was not asked for, or no point has it.
    };

    virtual ~VqIPointCloudData() = default;

    virtual const VqBuffer<VqVector3T<double>>& GetPoints() const = 0;

    virtual HasResult HasNormal() const = 0;
    virtual const VqBuffer<VqVector3T<double>>& GetNormals() const = 0;

    virtual HasResult HasLidarClassification() const = 0;
    virtual const VqBuffer<unsigned char>& GetLidarClassifications() const = 0;

    virtual HasResult HasPrimitiveClassification() const = 0;
    virtual const VqBuffer<unsigned char>& GetPrimitiveClassifications() const = 0;

    virtual HasResult HasColor() const = 0;
    /// Red, green and blue. The fourth component is the intensity, not an opacity.
    virtual const VqBuffer<VqVector4T<unsigned char>>& GetColors() const = 0;

    virtual HasResult HasIntensity() const = 0;
    virtual const VqBuffer<unsigned char>& GetIntensity() const = 0;

    virtual HasResult HasSegmentInfo() const = 0;
    /// 65535 for a point that is in no segment.
    virtual const VqBuffer<unsigned short>& GetSegmentInfo() const = 0;

    virtual HasResult HasTimeStamp() const = 0;
    virtual const VqBuffer<double>& GetTimeStamp() const = 0;

protected:
    VqIPointCloudData() = default;
    VqIPointCloudData(const VqIPointCloudData&) = default;
    VqIPointCloudData& operator=(const VqIPointCloudData&) = default;
};

} // namespace Calvenor::Mirastel::SDK::Interface
