/*
 * Packs seven yes-or-no wishes into one byte, with each getter and setter pair passing its own bit
 * number to `getReq` and `setReq`. Two objects are equal when they ask for the same attributes.
 */
#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// The attributes that a query or a traversal should deliver beside the positions. None at first.
class RequireType {
public:
    bool getIfReqNormal() const { return getReq(Normal); }
    void setIfReqNormal(bool wanted) { setReq(wanted, Normal); }
    bool getIfReqLidarClassification() const { return getReq(LidarClassification); }
    void setIfReqLidarClassification(bool wanted) { setReq(wanted, LidarClassification); }
    bool getIfReqPrimitiveClassification() const { return getReq(PrimitiveClassification); }
    void setIfReqPrimitiveClassification(bool wanted) { setReq(wanted, PrimitiveClassification); }
    bool getIfReqColor() const { return getReq(Color); }
    void setIfReqColor(bool wanted) { setReq(wanted, Color); }
    bool getIfReqIntensity() const { return getReq(Intensity); }
    void setIfReqIntensity(bool wanted) { setReq(wanted, Intensity); }
    bool getIfReqTimeStamp() const { return getReq(TimeStamp); }
    void setIfReqTimeStamp(bool wanted) { setReq(wanted, TimeStamp); }
    bool getIfReqSegment() const { return getReq(Segment); }
    void setIfReqSegment(bool wanted) { setReq(wanted, Segment); }

    bool operator==(const RequireType&) const = default;

private:
    // The enumerators are bit positions, not masks. Seven are in use, so `m_bits` has room for one
    // more before it must be widened.
    enum Bit { Normal, LidarClassification, PrimitiveClassification, Color, Intensity, TimeStamp, Segment };

    bool getReq(Bit bit) const { return (m_bits >> bit) & 1; }
    // Clears the bit before setting it, so that false also takes effect. Color is bit 3: true adds
    // 8, false removes it, and the other bits stay.
    void setReq(bool wanted, Bit bit) { m_bits = (m_bits & ~(1 << bit)) | (wanted << bit); }

    std::uint8_t m_bits = 0;
};

} // namespace Calvenor::Vistrane::Engine
