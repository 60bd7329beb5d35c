#include <vistrane/platform/memory/shared_ptr.h>

namespace Calvenor::Vistrane::Foundation {

// Out of line, so that a counter is made and ended by the library's allocator whoever holds it.

VqRefCounted* VqRefCounted::create() {
    return new VqRefCounted;
}

void VqRefCounted::destroy(VqRefCounted* counter) {
    delete counter;
}

} // namespace Calvenor::Vistrane::Foundation
