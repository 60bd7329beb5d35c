#pragma once

#include <vistrane/platform/namespaces.h>

#include <unistd.h>

namespace Calvenor::Vistrane::Foundation {

/// An open descriptor of the system, closed when the object goes. A negative one, as a failed open gives, is none.
/// Closing allocates nothing, so the object may go while a `std::bad_alloc` unwinds.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    explicit operator bool() const { return m_descriptor >= 0; }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace Calvenor::Vistrane::Foundation
