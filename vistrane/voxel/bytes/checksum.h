#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Calvenor::Vistrane::Foundation {

/// Takes values as little-endian bytes.
class VqSerialSink {
public:
    virtual ~VqSerialSink() = default;

    virtual void writeUInt32(std::uint32_t value) = 0;
    virtual void writeDouble(double value) = 0;
    /// The number of UTF-16 code units as a u32, then the code units.
    virtual void writeWString(const std::wstring& text) = 0;
    /// A u32 holding 0 or 1.
    virtual void writeBool(bool value) = 0;
    virtual void writeBytes(const void* data, std::size_t byteCount) = 0;
};

/// The CRC-32/MPEG-2 of all that was written: polynomial 0x04C11DB7, not reflected, no final inversion.
class VqChecksum final : public VqSerialSink {
public:
    std::uint32_t value() const { return m_crc; }

    void writeUInt32(std::uint32_t value) override;
    void writeDouble(double value) override;
    void writeWString(const std::wstring& text) override;
    void writeBool(bool value) override;
    void writeBytes(const void* data, std::size_t byteCount) override;

private:
    std::uint32_t m_crc = 0xFFFFFFFF;
};

} // namespace Calvenor::Vistrane::Foundation
