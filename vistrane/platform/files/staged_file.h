#pragma once

#include <vistrane/platform/files/in_use_mark.h>
#include <vistrane/platform/files/memory_map_file.h>

#include <filesystem>
#include <string>

namespace Calvenor::Vistrane::Foundation {

/// The next content of a file, written beside it and put in its place in one step.
///
/// Whenever the process stops, the target is the old file or the new one, whole. The target keeps its mode, and a
/// symbolic link is followed. What was staged is removed again unless it was committed. Until then it bears an
/// `InUseMark`, and its name a key for the target's, so that what a killed process staged can be found and removed.
class StagedFile {
public:
    /// `target` need not exist yet.
    explicit StagedFile(const std::wstring& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    /// False when the target is read-only or no regular file, or when nothing can be made beside it.
    bool isOpen() const { return m_file.isOpen(); }
    /// The staged file, empty at first.
    VqMemoryMapFile& file() { return m_file; }
    /// Where the staged file lies, for a writer that opens it by name.
    const std::wstring& path() const { return m_file.getFileName(); }

    /// Flushes the staged file and renames it over the target. With a `backup` path the old file is kept under that
    /// name first, replacing what was there. False, with the target untouched, when any step fails.
    bool commit(const std::wstring& backup = {});

    /// Removes what was staged for `target` by processes that ended before they committed it or removed it again.
    /// What a live object holds, in this process or another, stays, and so does every file not staged for `target`.
    static void removeAbandoned(const std::wstring& target);

private:
    /// The staged file's native path. Unless it was committed, the file is removed when the object goes, also where a
    /// `std::bad_alloc` ends the construction of the `StagedFile` that holds it. That allocates nothing, and so cannot
    /// fail as memory runs out.
    struct Staged {
        ~Staged();
        std::filesystem::path path;
        bool committed = false;
    };

    std::wstring m_target;
    InUseMark m_mark;
    Staged m_staged;
    VqMemoryMapFile m_file;
};

} // namespace Calvenor::Vistrane::Foundation
