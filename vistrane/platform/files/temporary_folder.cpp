#include <vistrane/platform/files/temporary_folder.h>

#include <vistrane/platform/text/string.h>

#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Foundation {

namespace {

namespace fs = std::filesystem;

/// The same in every process for every spelling of the owner's path, links in its folders included.
std::wstring nameFor(const std::wstring& name, const std::wstring& owner) {
    if (owner.empty())
        return name;
    std::error_code error;
    const fs::path given = VqFileSystem::toNative(owner);
    const fs::path absolute = fs::absolute(given, error);
    const fs::path canonical = fs::weakly_canonical(error ? given : absolute, error);
    const fs::path& whole = error ? given : canonical;
    return name + L'-' + toWide(nameKey(whole.native()));
}

/// Removes what the folder `folder` holds, folders within it included, and closes `folder`. It allocates nothing of
/// the library's, so a destructor may call it while a `std::bad_alloc` unwinds.
void removeContent(int folder) noexcept {
    DIR* listing = folder >= 0 ? ::fdopendir(folder) : nullptr;
    if (!listing) {
        if (folder >= 0)
            ::close(folder);
        return;
    }
    const int descriptor = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || ::unlinkat(descriptor, entry->d_name, 0) == 0 || errno != EISDIR)
            continue;
        removeContent(::openat(descriptor, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        ::unlinkat(descriptor, entry->d_name, AT_REMOVEDIR);
    }
    ::closedir(listing);
}

} // namespace

TemporaryFolder::TemporaryFolder(const std::wstring& name, const std::wstring& owner) {
    fs::path parent;
    std::string start;
    if (!VqFileSystem::tempDirectoryPattern(nameFor(name, owner), parent, start))
        return;
    for (int attempt = 0; attempt < InUseMark::mostAttempts; ++attempt) {
        std::string folder = parent / (start + std::string(VqFileSystem::tempDirectoryTailLength, 'X'));
        if (!::mkdtemp(folder.data()))
            return;
        // From here on a throw must not leave the folder behind: no object would remove it.
        try {
            InUseMark mark(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), folder);
            if (mark.lostToRemoval())
                continue;
            m_path = VqFileSystem::fromNative(folder) + L'/';
            m_native = std::move(folder);
            m_mark = std::move(mark);
            return;
        } catch (...) {
            ::rmdir(folder.c_str());
            throw;
        }
    }
}

TemporaryFolder::~TemporaryFolder() {
    if (!exists())
        return;
    removeContent(::open(m_native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    ::rmdir(m_native.c_str());
}

void TemporaryFolder::removeAbandoned(const std::wstring& name, const std::wstring& owner) {
    fs::path parent;
    std::string start;
    // Without an owner the names would also be those of folders that carry no mark.
    if (!owner.empty() && VqFileSystem::tempDirectoryPattern(nameFor(name, owner), parent, start))
        Foundation::removeAbandoned(parent, start, VqFileSystem::tempDirectoryTailLength, EntryKind::Folder);
}

} // namespace Calvenor::Vistrane::Foundation
