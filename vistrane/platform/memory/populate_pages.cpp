#include <vistrane/platform/memory/populate_pages.h>

#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Foundation {

bool populatePages(void* memory, std::size_t byteCount) {
    static const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (!std::align(pageSize, pageSize, memory, byteCount))
        return true; // It holds no whole page.
#ifdef MADV_POPULATE_WRITE
    return ::madvise(memory, byteCount - byteCount % pageSize, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

} // namespace Calvenor::Vistrane::Foundation
