#pragma once

#include <vistrane/platform/namespaces.h>

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Calvenor::Vistrane::Foundation {

/// The count that the holders of one object share.
class VqRefCounted {
public:
    /// A counter at 0, to be ended by `destroy`.
    static VqRefCounted* create();
    static void destroy(VqRefCounted* counter);

    void incrementRefCount() { m_count.fetch_add(1, std::memory_order_relaxed); }
    /// Returns what is left, so exactly one of the threads that release sees 0.
    std::uint64_t decrementRefCount() { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    std::uint64_t getRefCount() const { return m_count.load(std::memory_order_acquire); }

private:
    VqRefCounted() = default;

    std::atomic<std::uint64_t> m_count = 0;
};

/// Shared ownership of one object. Copies may be made and released on different threads.
/// `T` need only be complete where a pointer is made from a raw one.
template <typename T>
class VqSharedPtr {
public:
    /// Ends the object; receives the pointer that was first handed over.
    using Deleter = void (*)(const void*);

    constexpr VqSharedPtr() = default;
    constexpr VqSharedPtr(std::nullptr_t) {}
    /// Takes ownership; the last holder deletes the object as a `U`.
    template <typename U>
    requires std::convertible_to<U*, T*>
    explicit VqSharedPtr(U* object) : VqSharedPtr(object, [](const void* p) { delete static_cast<const U*>(p); }) {}
    /// With a null deleter the object is only borrowed.
    template <typename U>
    requires std::convertible_to<U*, T*> VqSharedPtr(U* object, Deleter deleter) {
        if (!object)
            return;
        try {
            m_share = {VqRefCounted::create(), object, deleter};
        } catch (...) {
            if (deleter)
                deleter(object);
            throw;
        }
        m_share.counter->incrementRefCount();
        m_object = object;
    }
    template <typename U>
    requires std::convertible_to<U*, T*> VqSharedPtr(std::unique_ptr<U> object) : VqSharedPtr(object.release()) {}
    /// Shares the ownership of `owner` and points at `object`, which is another view of it. Empty if either is.
    template <typename U>
    VqSharedPtr(const VqSharedPtr<U>& owner, T* object) {
        if (!owner || !object)
            return;
        m_share = {owner.m_share.counter, owner.m_share.owned, owner.m_share.deleter};
        m_share.counter->incrementRefCount();
        m_object = object;
    }

    VqSharedPtr(const VqSharedPtr& other) : VqSharedPtr(other, other.get()) {}
    template <typename U>
    requires std::convertible_to<U*, T*> VqSharedPtr(const VqSharedPtr<U>& other) : VqSharedPtr(other, other.get()) {}
    VqSharedPtr(VqSharedPtr&& other) noexcept { swap(other); }
    /// Takes the source before it releases the old object, which may be what owns the source.
    /// Given a mere borrower of its own object, this holder gives up its deleter and the object lives on.
    VqSharedPtr& operator=(VqSharedPtr other) noexcept {
        if (other == *this && !other.m_share.deleter)
            m_share.deleter = nullptr;
        else
            swap(other);
        return *this;
    }
    ~VqSharedPtr() {
        if (!m_share.counter || m_share.counter->decrementRefCount() != 0)
            return;
        if (m_share.deleter)
            m_share.deleter(m_share.owned);
        VqRefCounted::destroy(m_share.counter);
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    std::uint64_t getRefCount() const { return m_share.counter ? m_share.counter->getRefCount() : 0; }

    void reset() { *this = nullptr; }
    void swap(VqSharedPtr& other) noexcept {
        std::swap(m_object, other.m_object);
        std::swap(m_share, other.m_share);
    }

    bool operator==(const VqSharedPtr& other) const { return m_object == other.m_object; }
    bool operator==(std::nullptr_t) const { return m_object == nullptr; }

private:
    template <typename>
    friend class VqSharedPtr;

    struct Share {
        VqRefCounted* counter = nullptr;
        const void* owned = nullptr;
        Deleter deleter = nullptr;
    };

    T* m_object = nullptr;
    Share m_share;
};

template <typename T, typename... Arguments>
VqSharedPtr<T> makeShared(Arguments&&... arguments) {
    return VqSharedPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

template <typename T, typename U>
VqSharedPtr<T> staticPointerCast(const VqSharedPtr<U>& pointer) {
    return {pointer, static_cast<T*>(pointer.get())};
}

/// Empty when the object is not a `T`.
template <typename T, typename U>
VqSharedPtr<T> dynamicPointerCast(const VqSharedPtr<U>& pointer) {
    return {pointer, dynamic_cast<T*>(pointer.get())};
}

/// Assigns to existing pointers, in order, and returns the end of those assigned.
template <typename T>
VqSharedPtr<T>* copyVqSharedPtrRange(const VqSharedPtr<T>* first, const VqSharedPtr<T>* last,
                                     VqSharedPtr<T>* destination) {
    return std::copy(first, last, destination);
}

/// Releases each pointer and leaves it empty.
template <typename T>
void destroyVqSharedPtrRange(VqSharedPtr<T>* first, VqSharedPtr<T>* last) {
    std::fill(first, last, nullptr);
}

} // namespace Calvenor::Vistrane::Foundation
