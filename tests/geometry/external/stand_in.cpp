// Stands in for the optional external library: its counterparts are serial numbers, and it logs what happens to them.

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

char events[256];
std::uintptr_t made = 0;

void* record(const char* event, void* counterpart) {
    const std::size_t used = std::strlen(events);
    std::snprintf(events + used, sizeof events - used, "%s%zu ", event, reinterpret_cast<std::size_t>(counterpart));
    return counterpart;
}

} // namespace

extern "C" {

void* XoGeCreateExternalSurface(const void*) {
    return record("+surface", reinterpret_cast<void*>(++made));
}

void* XoGeCreateExternalCurve(const void*, void*) {
    return record("+curve", reinterpret_cast<void*>(++made));
}

void XoGeDeleteExternalSurface(void* counterpart) {
    record("-surface", counterpart);
}

void XoGeDeleteExternalCurve(void* counterpart) {
    record("-curve", counterpart);
}

const char* standInEvents() {
    return events;
}
}
