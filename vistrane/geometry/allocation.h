#pragma once

// Everything the library allocates passes through one table of hooks: the library replaces the global allocation
// functions for its own code, and for that alone. The host's allocations never reach the table.

#include <cstddef>
#include <cstdint>

class XoGeVector3d;

/// The functions behind the library's allocation functions. The defaults lead to `malloc` and `free`.
///
/// The library reads a slot at every call, without a lock, and never writes one. A host that replaces a slot does so
/// while no other thread is in the library. Objects cross between host and library, so memory from a replacement must
/// remain fit for the host's `operator delete`, and the other way round.
/// When an allocating hook returns null, the function that called it throws `std::bad_alloc`.
struct XoGeMemoryHooks {
    /// The table of this process, initialised at compile time.
    static XoGeMemoryHooks table;

    void (*reserved0)();
    /// Writes some vector at right angles to `v`, of any length.
    void (*orthoVector)(const XoGeVector3d& v, XoGeVector3d& out);
    void* (*allocate)(std::size_t size);
    void* (*allocateArray)(std::size_t size);
    /// `size` is 0 where the caller does not know it.
    void (*release)(void* memory, std::size_t size);
    void (*releaseArray)(void* memory);
    /// For the kernel's objects; `owner` is the object on whose behalf the memory is taken. Defaults to `allocate`.
    void* (*kernelAllocate)(std::size_t size, std::uint32_t flags, const void* owner);
    /// For the kernel's growable arrays, which give the memory back to `releaseArray`. Defaults to `allocate`.
    void* (*kernelAllocateArray)(std::size_t bytes, std::uint32_t flags, std::size_t count, const void* owner);
    void (*reserved8)();
    void (*reserved9)();
    bool (*reserved10)();
    bool (*reserved11)();
};

/// The only allocation flags in use.
inline constexpr std::uint32_t XoGeDefaultAllocation = 0;

/// Storage for one object of the kernel, and its return where the object was never constructed.
void* XoGeAllocObject(std::size_t size, std::uint32_t flags, const void* owner);
void XoGeFreeObject(void* memory, std::uint32_t flags) noexcept;

/// The kernel's placement form: `new (XoGeDefaultAllocation, owner) T`. The object is freed by a plain `delete`.
/// It is inline because the library exports no allocation operator, and a host's own kinds of curve need it too.
inline void* operator new(std::size_t size, std::uint32_t flags, const void* owner) {
    return XoGeAllocObject(size, flags, owner);
}

inline void operator delete(void* memory, std::uint32_t flags, const void*) noexcept {
    XoGeFreeObject(memory, flags);
}

/// Storage for `count` elements of a growable array, `bytes` in all. Give it back with `XoGeFreeArray`.
void* XoGeAllocArray(std::size_t bytes, std::uint32_t flags, std::size_t count, const void* owner);
/// The library's `operator delete[]`, under a name that inline code compiled into a host can reach too.
void XoGeFreeArray(void* memory) noexcept;

/// The default of `XoGeMemoryHooks::orthoVector`. It fixes the axes of every plane made from a normal.
void defaultOrthoVector(const XoGeVector3d& v, XoGeVector3d& out);
