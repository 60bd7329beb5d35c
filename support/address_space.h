#pragma once

// A cap on the memory of one piece of work, which runs in a child process so that the cap ends with it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace support {

/// AddressSanitizer reserves far more address space than any cap leaves.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool canCapAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool canCapAddressSpace = false;
#else
inline constexpr bool canCapAddressSpace = true;
#endif
#else
inline constexpr bool canCapAddressSpace = true;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool isThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool isThreadSanitized = true;
#else
inline constexpr bool isThreadSanitized = false;
#endif
#else
inline constexpr bool isThreadSanitized = false;
#endif

/// ThreadSanitizer's own allocators end the process under a cap that leaves no room for another thread.
inline constexpr bool canCapThreads = canCapAddressSpace && !isThreadSanitized;

/// Whether `work` answers true in a child process whose address space may grow by no more than `extraBytes` beyond
/// what it had at the fork. Running out, an exception or a signal in the child count as false. `work` must not use
/// the test framework: only its answer comes back.
template <class Work>
bool runsWithin(std::size_t extraBytes, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const auto cap = static_cast<rlim_t>(pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + extraBytes);
        const rlimit limit{cap, cap};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        try {
            _exit(work() ? 0 : 1);
        } catch (...) { // Caught here, or the test framework would go on in the child.
            _exit(3);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace support
