/*
 * Finds the optional library at run time and passes the creation and deletion of counterparts
 * through to it. The create and delete functions ask an entry point for an address, which asks
 * getExternalProc, which loads the library on first need. A failed load or lookup gives null and
 * is not remembered, so the next call tries again; a success is kept. XoGeImpExternalObject holds
 * one counterpart and hands it back to the library when destroyed.
 */
#include <vistrane/geometry/external_library.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

constexpr const char* libraryFileName = "libxogex229.so";

/// Absolute paths alone: the loader's own search can be made to include the working folder.
std::vector<std::filesystem::path> searchFolders() {
    std::vector<std::filesystem::path> folders{"/usr/local/lib", "/usr/lib/" VISTRANE_LIBRARY_ARCHITECTURE,
                                               "/usr/lib64", "/usr/lib"};
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Put in front, so a library beside the executable wins over one in the system folders. If the
    // link cannot be read, those folders alone are searched.
    if (!error)
        folders.insert(folders.begin(), executable.parent_path());
    return folders;
}

void* loadLibrary() {
    // RTLD_NOW makes a file with unresolved functions fail here, so that the next folder gets its
    // turn, rather than at a later call.
    for (const auto& folder : searchFolders())
        if (void* library = dlopen((folder / libraryFileName).c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
    return nullptr;
}

/// One function of the library, looked up until it has been found once.
template <typename Function>
class EntryPoint {
public:
    constexpr explicit EntryPoint(const char* name) : m_name(name) {}

    Function* find() {
        // Two threads may both look the name up, but they store the same address, so no lock is
        // needed here.
        if (!m_function)
            if (void* address = getExternalProc(m_name))
                m_function = reinterpret_cast<Function*>(address);
        return m_function;
    }

private:
    const char* m_name;
    std::atomic<Function*> m_function = nullptr;
};

constinit EntryPoint<void*(const XoGeImpEntity3d&)> createSurface("XoGeCreateExternalSurface");
constinit EntryPoint<void*(const XoGeImpEntity3d&, void*)> createCurve("XoGeCreateExternalCurve");
constinit EntryPoint<void(void*)> deleteSurface("XoGeDeleteExternalSurface");
constinit EntryPoint<void(void*)> deleteCurve("XoGeDeleteExternalCurve");

void deleteThrough(EntryPoint<void(void*)>& entry, void* counterpart) {
    // A null counterpart ends here, without a try at loading the library.
    if (auto* function = counterpart ? entry.find() : nullptr)
        function(counterpart);
}

} // namespace

void* getExternalProc(const char* name) {
    static std::mutex mutex;
    static void* library = nullptr;
    const std::scoped_lock lock(mutex);
    // The library is never closed, so the addresses kept by the entry points stay valid.
    if (!library)
        library = loadLibrary();
    return library ? dlsym(library, name) : nullptr;
}

void* createExternalSurface(const XoGeImpEntity3d& surface) {
    auto* create = createSurface.find();
    return create ? create(surface) : nullptr;
}

void* createExternalCurve(const XoGeImpEntity3d& curve) {
    auto* create = createCurve.find();
    return create ? create(curve, nullptr) : nullptr;
}

void deleteExternalSurface(void* counterpart) {
    deleteThrough(deleteSurface, counterpart);
}

void deleteExternalCurve(void* counterpart) {
    deleteThrough(deleteCurve, counterpart);
}

XoGeImpExternalObject::~XoGeImpExternalObject() {
    if (m_kind == XoGeEntityType::Surface)
        deleteExternalSurface(m_handle);
    else
        deleteExternalCurve(m_handle);
}

bool XoGeImpExternalObject::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::ExternalObject || XoGeImpObject::belongsToKind(kind, useStoredCode);
}

void XoGeImpExternalObject::onModified(const XoGeAssocLink&) {
    // Nothing may touch this object after this line; its destructor has given the counterpart
    // back.
    delete this;
}
