#pragma once

#include <vistrane/geometry/allocation.h>
#include <vistrane/geometry/point.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

/// The kernel's growable array. It doubles while small and then grows by 64 KiB at a time.
/// Indices are not checked. When memory runs out, `std::bad_alloc` is thrown and the array stays as it was.
template <typename Element>
class XoGeArray {
    static_assert(std::is_trivially_copyable_v<Element>);

public:
    using value_type = Element;
    using const_iterator = const Element*;

    XoGeArray() = default;
    /// An empty array with room for `physicalLength` elements, which grows by at least `growLength` at a time.
    explicit XoGeArray(int physicalLength, int growLength = defaultGrowLength) : m_growLength(growLength) {
        setCapacity(physicalLength);
    }
    explicit XoGeArray(std::span<const Element> elements) { assign(elements); }
    XoGeArray(const XoGeArray& other) : XoGeArray(other.m_physicalLength, other.m_growLength) { assign(other); }
    XoGeArray(XoGeArray&& other) noexcept : m_growLength(other.m_growLength) { swapElements(other); }
    ~XoGeArray() { deallocate(m_data); }

    /// Grows no further than the elements need.
    XoGeArray& operator=(const XoGeArray& other) {
        if (this != &other)
            assign(other);
        return *this;
    }
    XoGeArray& operator=(XoGeArray&& other) noexcept {
        swapElements(other);
        return *this;
    }

    int length() const { return m_logicalLength; }
    bool isEmpty() const { return m_logicalLength == 0; }
    int physicalLength() const { return m_physicalLength; }
    int growLength() const { return m_growLength; }

    Element& operator[](int index) { return m_data[index]; }
    const Element& operator[](int index) const { return m_data[index]; }
    Element at(int index) const { return m_data[index]; }
    Element& first() { return m_data[0]; }
    const Element& first() const { return m_data[0]; }
    Element& last() { return m_data[m_logicalLength - 1]; }
    const Element& last() const { return m_data[m_logicalLength - 1]; }

    Element* data() { return m_data; }
    const Element* data() const { return m_data; }
    Element* begin() { return m_data; }
    const Element* begin() const { return m_data; }
    Element* end() { return m_data + m_logicalLength; }
    const Element* end() const { return m_data + m_logicalLength; }

    /// Returns the new element's index. The value may be one of this array's own.
    int append(Element value) {
        insertAt(m_logicalLength, value);
        return m_logicalLength - 1;
    }

    void insertAt(int index, Element value) {
        if (m_logicalLength >= m_physicalLength)
            setCapacity(grownLength());
        std::copy_backward(begin() + index, end(), end() + 1);
        m_data[index] = value;
        ++m_logicalLength;
    }

    /// Does nothing to an empty array.
    void removeAt(int index) {
        if (isEmpty())
            return;
        std::copy(begin() + index + 1, end(), begin() + index);
        --m_logicalLength;
    }

    /// Keeps the storage.
    void clear() { m_logicalLength = 0; }

    /// Sets the length, a negative one to 0. Elements that it adds have no particular value.
    void setCount(int count) {
        if (count > m_physicalLength)
            setCapacity(std::max(count, grownLength()));
        m_logicalLength = std::max(count, 0);
    }

    /// Reallocates to exactly `capacity` elements, dropping those that no longer fit.
    void setCapacity(int capacity) {
        capacity = std::max(capacity, 0);
        if (capacity == m_physicalLength)
            return;
        Element* storage = allocate(capacity);
        m_logicalLength = std::min(m_logicalLength, capacity);
        std::copy_n(m_data, m_logicalLength, storage);
        deallocate(std::exchange(m_data, storage));
        m_physicalLength = capacity;
    }

    /// The first index from `start` on that holds `value`, or -1.
    int findIndex(const Element& value, int start = 0) const {
        for (int index = start; index < m_logicalLength; ++index)
            if (m_data[index] == value)
                return index;
        return -1;
    }

    bool contains(const Element& value, int start = 0) const { return findIndex(value, start) >= 0; }

    /// Leaves `index` alone when the value is absent.
    bool find(const Element& value, int start, int& index) const {
        const int found = findIndex(value, start);
        if (found >= 0)
            index = found;
        return found >= 0;
    }

private:
    static constexpr int defaultGrowLength = 8;
    static constexpr std::size_t largestStepInBytes = 65536;
    static constexpr int largestStep = largestStepInBytes / sizeof(Element);

    int grownLength() const {
        const int step = std::max({std::min(m_physicalLength, largestStep), m_growLength, 1});
        if (m_physicalLength > std::numeric_limits<int>::max() - step)
            throw std::bad_alloc();
        return m_physicalLength + step;
    }

    Element* allocate(int count) const {
        if (count == 0)
            return nullptr;
        const auto size = static_cast<std::size_t>(count);
        auto* storage =
            static_cast<Element*>(XoGeAllocArray(size * sizeof(Element), XoGeDefaultAllocation, size, this));
        std::uninitialized_default_construct_n(storage, size);
        return storage;
    }

    static void deallocate(Element* storage) { XoGeFreeArray(static_cast<void*>(storage)); }

    void assign(std::span<const Element> elements) {
        const int count = static_cast<int>(elements.size());
        setCapacity(std::max(count, m_physicalLength));
        std::copy(elements.begin(), elements.end(), m_data);
        m_logicalLength = count;
    }

    void swapElements(XoGeArray& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_physicalLength, other.m_physicalLength);
        std::swap(m_logicalLength, other.m_logicalLength);
    }

    Element* m_data = nullptr;
    int m_physicalLength = 0;
    int m_logicalLength = 0;
    int m_growLength = defaultGrowLength;
};

using XoGePoint3dArray = XoGeArray<XoGePoint3d>;
using XoGeVector3dArray = XoGeArray<XoGeVector3d>;
using XoGeDoubleArray = XoGeArray<double>;
using XoGeIntArray = XoGeArray<int>;
using XoGeVoidPointerArray = XoGeArray<void*>;
