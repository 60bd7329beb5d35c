/*
 * Reduces each value to its bytes in memory and folds them into one running CRC, so the result
 * depends on the order of the writes but not on how bytes are split between `writeBytes` calls.
 */
#include <vistrane/voxel/bytes/checksum.h>

#include <vistrane/platform/text/string.h>

#include <array>
#include <span>

namespace Calvenor::Vistrane::Foundation {

namespace {

constexpr std::uint32_t polynomial = 0x04C11DB7;

constexpr auto crcOfByte = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < table.size(); ++byte) {
        std::uint32_t crc = byte << 24;
        // For byte 1, seven shifts bring the bit to the top and the eighth drops it, leaving
        // 0x04C11DB7.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc << 1) ^ (crc >> 31 ? polynomial : 0);
        table[byte] = crc;
    }
    return table;
}();

} // namespace

void VqChecksum::writeUInt32(std::uint32_t value) {
    writeBytes(&value, sizeof value);
}

void VqChecksum::writeDouble(double value) {
    writeBytes(&value, sizeof value);
}

void VqChecksum::writeWString(const std::wstring& text) {
    const std::u16string units = toUtf16(text);
    // With the length first, "ab" then "c" differs in bytes from "a" then "bc".
    writeUInt32(static_cast<std::uint32_t>(units.size()));
    writeBytes(units.data(), units.size() * sizeof(char16_t));
}

void VqChecksum::writeBool(bool value) {
    writeUInt32(value);
}

void VqChecksum::writeBytes(const void* data, std::size_t byteCount) {
    std::uint32_t crc = m_crc;
    for (const std::uint8_t byte : std::span(static_cast<const std::uint8_t*>(data), byteCount))
        crc = (crc << 8) ^ crcOfByte[(crc >> 24) ^ byte];
    m_crc = crc;
}

} // namespace Calvenor::Vistrane::Foundation
