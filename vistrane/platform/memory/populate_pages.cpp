#include <vistrane/platform/memory/populate_pages.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Foundation {

bool populatePages(void* memory, std::size_t byteCount) {
    static const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (!std::align(pageSize, pageSize, memory, byteCount))
        return true; // It holds no whole page.
#ifdef MADV_POPULATE_WRITE
    static std::atomic<bool> unknownToTheSystem = false; // A kernel that lacks the call would refuse every one.
    if (unknownToTheSystem.load(std::memory_order_relaxed))
        return false;
    if (::madvise(memory, byteCount - byteCount % pageSize, MADV_POPULATE_WRITE) == 0)
        return true;
    if (errno == EINVAL)
        unknownToTheSystem.store(true, std::memory_order_relaxed);
#endif
    return false;
}

} // namespace Calvenor::Vistrane::Foundation
