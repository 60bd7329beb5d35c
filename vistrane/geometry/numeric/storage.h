/*
 * Lets the numeric containers keep their elements in memory from the kernel's array functions.
 */
#pragma once

#include <vistrane/geometry/allocation.h>

#include <cstddef>
#include <vector>

/// Sends a standard container's storage through the kernel's array allocation.
template <class T>
struct NmAllocator {
    using value_type = T;

    NmAllocator() = default;
    template <class U>
    NmAllocator(const NmAllocator<U>&) {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(XoGeAllocArray(count * sizeof(T), XoGeDefaultAllocation, count, this));
    }
    void deallocate(T* block, std::size_t) { XoGeFreeArray(block); }
    // Without members, all instances compare equal, so a block allocated through one may be freed
    // through another.
    bool operator==(const NmAllocator&) const = default;
};

template <class T>
using NmStorage = std::vector<T, NmAllocator<T>>;
