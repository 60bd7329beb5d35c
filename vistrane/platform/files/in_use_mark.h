#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Calvenor::Vistrane::Foundation {

/// Tells every process that a file or folder which this one made is still in use, for as long as the object lives.
///
/// The mark is an exclusive advisory lock on an open descriptor, so the system lifts it when the process ends, however
/// it ends: what a killed process made is then unmarked, and `removeAbandoned` may take it away. A second open in this
/// process sees the mark as another process does. Where the file system has no such locks, nothing is marked, and
/// `removeAbandoned` leaves everything there alone.
class InUseMark {
public:
    /// Marks nothing.
    InUseMark() = default;
    /// Takes over `descriptor`, open on what `path` names, and marks it. A negative `descriptor`, from a failed open,
    /// marks nothing.
    InUseMark(int descriptor, const std::filesystem::path& path);
    ~InUseMark() { release(); }
    InUseMark(InUseMark&& other) noexcept;
    InUseMark& operator=(InUseMark&& other) noexcept;

    /// True when `removeAbandoned` took what `path` names while it was being marked, or had already taken it, and also
    /// when it could not be opened: the maker should make a new one under another name.
    bool lostToRemoval() const { return m_lost; }
    /// How many fresh names a maker tries before it gives up. Each attempt loses only when a removal of abandoned
    /// entries took the fresh one before it was marked.
    static constexpr int mostAttempts = 8;

    /// Lifts the mark.
    void release();

private:
    int m_descriptor = -1;
    bool m_lost = false;
};

/// Sixteen hexadecimal digits for `text`, the same in every process: a name that holds them can be traced to it.
std::string nameKey(std::string_view text);

/// What `removeAbandoned` looks for: regular files, or folders.
enum class EntryKind { File, Folder };

/// Removes from `folder` what processes that have ended left of the entries they made under one pattern of names: each
/// entry named `start` followed by exactly `tailLength` ASCII letters or digits, of the given kind, that belongs to
/// this user, is no symbolic link, and whose `InUseMark` can be taken. Nothing is followed through a symbolic link. Of
/// such a folder the files and links are removed, and then the folder if that left it empty; a folder within is left.
void removeAbandoned(const std::filesystem::path& folder, std::string_view start, std::size_t tailLength,
                     EntryKind kind);

} // namespace Calvenor::Vistrane::Foundation
