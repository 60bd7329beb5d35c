#pragma once

// Memory that runs out at one moment: one of the library's allocations fails, those before and after it succeed.
// Or memory that has run out: every allocation fails from one on.
//
//     for (long failing = 0;; ++failing) {
//         const support::FailingAllocation fault(failing);
//         try { work(); } catch (const std::bad_alloc&) {}
//         if (!fault.hasFailed())
//             break;                            // `work` makes fewer allocations: each has failed once
//     }

#include <vistrane/geometry/allocation.h>

#include <atomic>
#include <cstdlib>

namespace support {

/// While it lives, the library's allocation number `failing`, counting from 0 at construction, answers null, so that
/// the call that asked for it throws `std::bad_alloc`; with `Extent::FromThenOn` every later one does too. The host's
/// own allocations are not counted. One may live at a time; the count is only repeatable where a single thread
/// allocates.
class FailingAllocation {
public:
    enum class Extent { Once, FromThenOn };

    explicit FailingAllocation(long failing, Extent extent = Extent::Once) {
        s_count = 0;
        s_failing = failing;
        s_failed = false;
        s_forGood = extent == Extent::FromThenOn;
        XoGeMemoryHooks::table.allocate = XoGeMemoryHooks::table.allocateArray = allocate;
    }
    ~FailingAllocation() { XoGeMemoryHooks::table = m_defaults; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    /// Whether the allocation of that number has come.
    bool hasFailed() const { return s_failed; }

private:
    static void* allocate(std::size_t size) {
        const long count = s_count++;
        if (count == s_failing || (s_forGood && count > s_failing)) {
            s_failed = true;
            return nullptr;
        }
        return std::malloc(size);
    }

    static inline std::atomic<long> s_count = 0;
    static inline std::atomic<long> s_failing = -1;
    static inline std::atomic<bool> s_failed = false;
    static inline std::atomic<bool> s_forGood = false;
    const XoGeMemoryHooks m_defaults = XoGeMemoryHooks::table;
};

} // namespace support
