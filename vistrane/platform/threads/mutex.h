#pragma once

#include <vistrane/platform/namespaces.h>

#include <mutex>
#include <shared_mutex>

namespace Calvenor::Vistrane::Foundation {

/// Not recursive. Works with `std::scoped_lock` and `std::unique_lock`.
class VqMutex {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    bool try_lock() { return tryLock(); }

private:
    std::mutex m_mutex;
};

/// Many readers or one writer; not recursive. Taken through its two scope locks.
class VqReadWriteMutex : public std::shared_mutex {
public:
    using ReadLock = std::shared_lock<std::shared_mutex>;
    using WriteLock = std::unique_lock<std::shared_mutex>;
};

} // namespace Calvenor::Vistrane::Foundation
