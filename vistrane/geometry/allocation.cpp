/*
 * Routes C++ and kernel allocations through one table of replaceable hooks. The operators and the
 * XoGe functions call the table, and its default kernel hooks call operator new, which leads back
 * to the table's allocate entry. Failure becomes an exception in orThrow, except in the nothrow
 * forms.
 */
#include <vistrane/geometry/allocation.h>

#include <cstdlib>
#include <new>

namespace {

void* orThrow(void* memory) {
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

} // namespace

// Constant initialization fills the table before any dynamic initializer can allocate. The default
// paths all end in malloc and free, so array memory that kernelAllocateArray gets through allocate
// can go back through releaseArray; replacement hooks must keep such pairs compatible. A
// replacement for allocate must not use operator new, which would call it again without end.
constinit XoGeMemoryHooks XoGeMemoryHooks::table = {
    .reserved0 = [] {},
    .orthoVector = defaultOrthoVector,
    .allocate = std::malloc,
    .allocateArray = std::malloc,
    .release = [](void* memory, std::size_t) { std::free(memory); },
    .releaseArray = std::free,
    .kernelAllocate = [](std::size_t size, std::uint32_t, const void*) { return ::operator new(size); },
    .kernelAllocateArray = [](std::size_t bytes, std::uint32_t, std::size_t,
                              const void*) { return ::operator new(bytes); },
    .reserved8 = [] {},
    .reserved9 = [] {},
    .reserved10 = [] { return true; },
    .reserved11 = [] { return false; },
};

// cmake/exports.map keeps the replacements below from the host.

void* operator new(std::size_t size) {
    return orThrow(XoGeMemoryHooks::table.allocate(size));
}

void* operator new[](std::size_t size) {
    return orThrow(XoGeMemoryHooks::table.allocateArray(size));
}

// Null is passed on as the failure result, since a throw from a noexcept function would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return XoGeMemoryHooks::table.allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return XoGeMemoryHooks::table.allocateArray(size);
}

// The size is unknown in this form, so 0 is passed; the default hook ignores it.
void operator delete(void* memory) noexcept {
    XoGeMemoryHooks::table.release(memory, 0);
}

void operator delete(void* memory, std::size_t size) noexcept {
    XoGeMemoryHooks::table.release(memory, size);
}

void operator delete[](void* memory) noexcept {
    XoGeMemoryHooks::table.releaseArray(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    XoGeMemoryHooks::table.releaseArray(memory);
}

void* XoGeAllocObject(std::size_t size, std::uint32_t flags, const void* owner) {
    // The default hook throws by itself, so the check serves replacements that return null.
    return orThrow(XoGeMemoryHooks::table.kernelAllocate(size, flags, owner));
}

void XoGeFreeObject(void* memory, std::uint32_t flags) noexcept {
    // The second argument carries flags here but a size in operator delete, so a release hook
    // cannot rely on it as a size.
    XoGeMemoryHooks::table.release(memory, flags);
}

void* XoGeAllocArray(std::size_t bytes, std::uint32_t flags, std::size_t count, const void* owner) {
    return orThrow(XoGeMemoryHooks::table.kernelAllocateArray(bytes, flags, count, owner));
}

void XoGeFreeArray(void* memory) noexcept {
    // Null stops here and does not reach the releaseArray hook.
    if (memory)
        ::operator delete[](memory);
}
