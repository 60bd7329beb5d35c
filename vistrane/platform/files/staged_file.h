#pragma once

#include <vistrane/platform/files/memory_map_file.h>

#include <string>

namespace Calvenor::Vistrane::Foundation {

/// The next content of a file, written beside it and put in its place in one step.
///
/// Whenever the process stops, the target is the old file or the new one, whole. The target keeps its mode, and a
/// symbolic link is followed. What was staged is removed again unless it was committed.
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

private:
    std::wstring m_target;
    VqMemoryMapFile m_file;
    bool m_committed = false;
};

} // namespace Calvenor::Vistrane::Foundation
