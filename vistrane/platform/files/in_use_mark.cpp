#include <vistrane/platform/files/in_use_mark.h>

#include <vistrane/platform/files/descriptor.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <ranges>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Calvenor::Vistrane::Foundation {

namespace {

namespace fs = std::filesystem;

bool takesMark(int descriptor) {
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

bool isSameObject(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

/// True when `name` in the folder `parent` (`AT_FDCWD` for the working folder, or for a whole path) is, without
/// following a link, what `opened` is open on.
bool namesStill(int parent, const std::string& name, int opened) {
    struct stat named {};
    struct stat openedOn {};
    return ::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(opened, &openedOn) == 0 &&
           isSameObject(named, openedOn);
}

bool isAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool followsPattern(std::string_view name, std::string_view start, std::size_t tailLength) {
    return name.size() == start.size() + tailLength && name.starts_with(start) &&
           std::ranges::all_of(name.substr(start.size()), isAsciiLetterOrDigit);
}

/// The names in the open folder, but "." and "..". The folder's descriptor stays as it was.
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    // Closed on exec from the start: the copy shares the folder's mark, which no child may keep.
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    // Closed also when a name cannot be kept for want of memory.
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(listing, ::closedir);
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

/// Unlinks each entry of the open folder that is no folder itself; a link goes, not what it leads to.
void removeFilesIn(int folder) {
    for (const std::string& name : namesIn(folder)) {
        struct stat entry {};
        if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(entry.st_mode))
            ::unlinkat(folder, name.c_str(), 0);
    }
}

void removeIfAbandoned(int parent, const std::string& name, EntryKind kind) {
    struct stat seen {};
    if (::fstatat(parent, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || seen.st_uid != ::geteuid())
        return;
    const bool isFolder = kind == EntryKind::Folder;
    if (isFolder ? !S_ISDIR(seen.st_mode) : !S_ISREG(seen.st_mode))
        return;

    const int openFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0);
    const Descriptor entry(::openat(parent, name.c_str(), openFlags));
    // The mark is held until the entry is gone, so that its maker, should it be alive after all, sees that it lost it.
    if (!entry || !namesStill(parent, name, entry.get()) || !takesMark(entry.get()))
        return;
    if (isFolder)
        removeFilesIn(entry.get());
    if (namesStill(parent, name, entry.get()))
        ::unlinkat(parent, name.c_str(), isFolder ? AT_REMOVEDIR : 0);
}

} // namespace

InUseMark::InUseMark(int descriptor, const fs::path& path) : m_descriptor(descriptor) {
    // Most often the open failed because a removal took the entry between its making and its opening. Whatever the
    // cause, an entry without a mark could be taken by the next removal while it is in use.
    if (m_descriptor < 0) {
        m_lost = true;
        return;
    }
    if (!takesMark(m_descriptor)) {
        m_lost = errno == EWOULDBLOCK;
        release();
        return;
    }
    m_lost = !namesStill(AT_FDCWD, path.native(), m_descriptor);
    if (m_lost)
        release();
}

InUseMark::InUseMark(InUseMark&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_lost(other.m_lost) {}

InUseMark& InUseMark::operator=(InUseMark&& other) noexcept {
    if (this != &other) {
        release();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_lost = other.m_lost;
    }
    return *this;
}

void InUseMark::release() {
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

std::string nameKey(std::string_view text) {
    // 64-bit FNV-1a.
    constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325;
    constexpr std::uint64_t prime = 0x100000001b3;
    std::uint64_t hash = offsetBasis;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * prime;

    constexpr std::string_view digits = "0123456789abcdef";
    constexpr int bitsPerDigit = 4;
    constexpr std::uint64_t digitMask = (std::uint64_t{1} << bitsPerDigit) - 1;
    constexpr std::size_t digitCount = sizeof hash * CHAR_BIT / bitsPerDigit;
    std::string key(digitCount, '0');
    for (char& digit : key | std::views::reverse) {
        digit = digits[hash & digitMask];
        hash >>= bitsPerDigit;
    }
    return key;
}

void removeAbandoned(const fs::path& folder, std::string_view start, std::size_t tailLength, EntryKind kind) {
    const Descriptor parent(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return;
    for (const std::string& name : namesIn(parent.get()))
        if (followsPattern(name, start, tailLength))
            removeIfAbandoned(parent.get(), name, kind);
}

} // namespace Calvenor::Vistrane::Foundation
