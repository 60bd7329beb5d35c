#pragma once

#include <vistrane/platform/namespaces.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <span>
#include <vector>

namespace Calvenor::Vistrane::Foundation {

/// A growable array with 32-bit sizes, for values that cross to the host. It converts to `std::span`.
/// Growth that fails, or would pass 32 bits, throws `std::bad_alloc` and leaves the buffer as it was.
template <typename T>
class VqBuffer {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    static constexpr std::uint32_t maxSize = std::numeric_limits<std::uint32_t>::max();

    VqBuffer() = default;
    VqBuffer(std::initializer_list<T> values) : m_values(values) {}
    explicit VqBuffer(std::span<const T> values) { append(values); }

    std::uint32_t size() const { return static_cast<std::uint32_t>(m_values.size()); }
    std::uint32_t capacity() const {
        return static_cast<std::uint32_t>(std::min<std::size_t>(m_values.capacity(), maxSize));
    }
    bool empty() const { return m_values.empty(); }

    T* data() { return m_values.data(); }
    const T* data() const { return m_values.data(); }
    T* begin() { return data(); }
    T* end() { return data() + m_values.size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_values.size(); }
    T& operator[](std::size_t i) { return m_values[i]; }
    const T& operator[](std::size_t i) const { return m_values[i]; }

    void reserve(std::size_t count) { m_values.reserve(checked(count)); }
    void resize(std::size_t count, const T& fill = T()) { m_values.resize(checked(count), fill); }
    /// `value` may be an element of this buffer.
    void append(const T& value) {
        checked(m_values.size() + 1);
        m_values.push_back(value);
    }
    /// `values` must lie outside this buffer.
    void append(std::span<const T> values) {
        checked(m_values.size() + values.size());
        m_values.insert(m_values.end(), values.begin(), values.end());
    }
    /// Keeps the storage; assign an empty buffer to release it.
    void clear() { m_values.clear(); }

private:
    static std::size_t checked(std::size_t count) {
        if (count > maxSize)
            throw std::bad_alloc();
        return count;
    }

    std::vector<T> m_values;
};

} // namespace Calvenor::Vistrane::Foundation
