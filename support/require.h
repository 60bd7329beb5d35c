#pragma once

#include <stdexcept>
#include <string>

namespace support {

/// Throws `std::runtime_error`, which fails a test with the message `otherwise`.
inline void require(bool holds, const std::string& otherwise) {
    if (!holds)
        throw std::runtime_error(otherwise);
}

} // namespace support
